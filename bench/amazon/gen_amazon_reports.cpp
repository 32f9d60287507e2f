// Writes a generated Amazon report pair and its summary into a folder:
//   gen_amazon_reports --out DIR [--seed N] [--order-lines N] [--transaction-rows N] [--hostile]
//                      [--endless-line-mb N] [--skus N]
// DIR/orders.txt, DIR/transactions.csv and DIR/summary.json (one line of JSON). With
// --endless-line-mb, orders.txt is then rewritten as the header and one line of N MB without a
// line feed, the damaged file the CSV reader must refuse within bounded memory. --skus sets how
// many SKUs the catalogue holds (at least the 12 house SKUs); without it the catalogue grows with
// the order lines.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/amazon/amazon_generator.hpp"

int main(int argc, char** argv) {
    zt::bench::GeneratorOptions options;
    std::string out;
    unsigned long long endless_mb = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") {
            out = value();
        } else if (arg == "--seed") {
            options.seed = std::strtoull(value(), nullptr, 10);
        } else if (arg == "--order-lines") {
            options.order_lines = std::strtoull(value(), nullptr, 10);
        } else if (arg == "--transaction-rows") {
            options.transaction_rows = std::strtoull(value(), nullptr, 10);
        } else if (arg == "--hostile") {
            options.hostile = true;
        } else if (arg == "--skus") {
            options.skus = std::strtoull(value(), nullptr, 10);
            if (options.skus < zt::bench::kHouseSkus) {
                std::fprintf(stderr, "--skus needs at least %llu SKUs, the house SKUs\n",
                             static_cast<unsigned long long>(zt::bench::kHouseSkus));
                return 2;
            }
        } else if (arg == "--endless-line-mb") {
            endless_mb = std::strtoull(value(), nullptr, 10);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr,
                     "usage: gen_amazon_reports --out DIR [--seed N] [--order-lines N] "
                     "[--transaction-rows N] [--hostile] [--endless-line-mb N] [--skus N]\n");
        return 2;
    }
    std::FILE* orders = std::fopen((out + "/orders.txt").c_str(), "wb");
    std::FILE* transactions = std::fopen((out + "/transactions.csv").c_str(), "wb");
    std::FILE* summary = std::fopen((out + "/summary.json").c_str(), "wb");
    if (!orders || !transactions || !summary) {
        std::perror(out.c_str());
        return 1;
    }
    zt::bench::GeneratorSummary s =
        zt::bench::generate_amazon_reports(options, orders, transactions);
    std::string json = zt::bench::summary_json(s);
    std::fwrite(json.data(), 1, json.size(), summary);
    bool ok =
        std::fclose(orders) == 0 && std::fclose(transactions) == 0 && std::fclose(summary) == 0;
    if (!ok) {
        std::perror(out.c_str());
        return 1;
    }
    if (endless_mb > 0) {
        std::FILE* endless = std::fopen((out + "/orders.txt").c_str(), "wb");
        if (!endless) {
            std::perror(out.c_str());
            return 1;
        }
        const std::string header =
            "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\n403-1234567-1234567\t";
        std::fwrite(header.data(), 1, header.size(), endless);
        const std::string mb(std::size_t{1} << 20, 'x');
        for (unsigned long long k = 0; k < endless_mb; ++k) {
            std::fwrite(mb.data(), 1, mb.size(), endless);
        }
        if (std::fclose(endless) != 0) {
            std::perror(out.c_str());
            return 1;
        }
    }
    std::fputs(json.c_str(), stdout);
    return 0;
}
