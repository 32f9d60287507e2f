#include "parser/charge_descriptions.hpp"

#include <cstdint>

#include "common/text.hpp"

namespace zt {

namespace {

// What a rule looks for, in the full lower-case form of the row's description or type.
enum class When : std::uint8_t {
    description_is,           // the whole description is the rule's text
    description_starts_with,  // the description starts with it, whatever follows
    description_contains,     // the text stands anywhere in the description
    type_contains,            // the text stands anywhere in the row's type
};

// A rule that holds sets one of a description's facts, or decides the category `category`.
struct Rule {
    When when;
    std::string_view text;  // lower case
    bool ChargeFacts::*fact;
    std::string_view category = {};
};

// The `fact` of a category rule.
constexpr bool ChargeFacts::*kCategory = nullptr;

// Every rule the transaction reader applies to a description. The facts and the known
// descriptions may stand in any order; among the category rules, the first that holds decides.
// A new rule needs a case in the transaction reader's tests that shows what it changes.
constexpr Rule kRules[] = {
    // What a description tells on any row.
    // A description that holds "cost of advertising" is advertising: off an order it is ad
    // spend rather than an account charge, and on any row it is neither a fee line nor a fee of
    // the row's SKU.
    {When::description_contains, "cost of advertising", &ChargeFacts::advertising},
    // A description that holds "inventory reimbursement" puts an order row's id among the
    // reimbursed orders.
    {When::description_contains, "inventory reimbursement", &ChargeFacts::inventory_reimbursement},
    // A description that holds "weight handling" is a weight-handling fee when its amount is a
    // charge and a reversal when it is a credit; a positive fee of a row with an order id and a
    // SKU is listed against that order.
    {When::description_contains, "weight handling", &ChargeFacts::weight_handling},
    // A description that holds "order cancellation charge" is a cancellation charge.
    {When::description_contains, "order cancellation charge", &ChargeFacts::cancellation},

    // The charges the program knows. Any other non-zero charge, on a row that is neither an
    // order nor a refund, is listed among the unrecognised charges under its type and
    // description.
    // Amazon's catch-all "Other" is known.
    {When::description_is, "other", &ChargeFacts::recognised},
    // The seller account's subscription is known.
    {When::description_is, "subscription", &ChargeFacts::recognised},
    // The FBA storage fee is known in these words; "Storage Fee" alone is not.
    {When::description_is, "fba storage fee", &ChargeFacts::recognised},
    // Advertising is known in these words.
    {When::description_is, "cost of advertising", &ChargeFacts::recognised},
    // A refund of a fulfilment fee is known in the British spelling...
    {When::description_is, "fulfilment fee refund", &ChargeFacts::recognised},
    // ...and in the American one.
    {When::description_is, "fulfillment fee refund", &ChargeFacts::recognised},
    // A charge for cancelling an order is known.
    {When::description_is, "order cancellation charge", &ChargeFacts::recognised},
    // The pickup of FBA stock from the seller is known.
    {When::description_is, "fba inbound pickup service", &ChargeFacts::recognised},
    // A debt moved over from another of the seller's accounts is known.
    {When::description_is, "cross-account debt adjustment", &ChargeFacts::recognised},
    // Easy Ship's weight-handling fees are known.
    {When::description_is, "easy ship weight handling fees", &ChargeFacts::recognised},
    // Easy Ship's delivery service fees are known.
    {When::description_is, "easy ship delivery service fees", &ChargeFacts::recognised},
    // A reversal of an Easy Ship weight-handling fee is known.
    {When::description_is, "amazon easy ship weight handling fee reversal",
     &ChargeFacts::recognised},
    // The FBA inventory storage fee is known in the British spelling only.
    {When::description_is, "fulfilment by amazon (fba) inventory storage fee",
     &ChargeFacts::recognised},
    // A reimbursement issued for a unit is known, whatever follows the words.
    {When::description_starts_with, "reimbursement issued for", &ChargeFacts::recognised},
    // An FBA removal order is known, whatever its number.
    {When::description_starts_with, "fba removal order", &ChargeFacts::recognised},
    // An FBA inventory reimbursement is known, whatever its reason.
    {When::description_starts_with, "fba inventory reimbursement", &ChargeFacts::recognised},
    // A SAFE-T claim is known, whatever its id.
    {When::description_starts_with, "safe-t claim id", &ChargeFacts::recognised},

    // The category of an account charge: a row off an order that is not advertising, its total
    // counted under the first of these rules that holds.
    // A row whose type holds "fba inventory fee" is a storage and inventory fee.
    {When::type_contains, "fba inventory fee", kCategory, kStorageFees},
    // So is any other row whose description holds "storage".
    {When::description_contains, "storage", kCategory, kStorageFees},
    // A row whose type holds "tax withheld" is tax withheld.
    {When::type_contains, "tax withheld", kCategory, kTaxWithheld},
    // A row whose type holds "adjustment" is an account adjustment.
    {When::type_contains, "adjustment", kCategory, kAdjustments},
    // A row whose type holds "reimbursement" is a reimbursement received.
    {When::type_contains, "reimbursement", kCategory, kReimbursements},
    // A row whose description holds "subscription" is the seller account's subscription.
    {When::description_contains, "subscription", kCategory, kSubscription},
    // Any other account charge is "other_account_charges" (`account_charge_category`).
};

// The rules' texts are compared with lower-cased text, so an upper-case letter in one would
// never match; only category rules may read the type, which `charge_facts` is not given.
constexpr bool well_formed(const Rule& rule) {
    if (rule.text.empty()) return false;
    for (char c : rule.text) {
        if (c >= 'A' && c <= 'Z') return false;
    }
    if ((rule.fact == kCategory) == rule.category.empty()) return false;
    return rule.when != When::type_contains || rule.fact == kCategory;
}
static_assert([] {
    for (const Rule& rule : kRules) {
        if (!well_formed(rule)) return false;
    }
    return true;
}());

bool holds(const Rule& rule, std::string_view type_lower, std::string_view description_lower) {
    switch (rule.when) {
        case When::description_is:
            return description_lower == rule.text;
        case When::description_starts_with:
            return description_lower.starts_with(rule.text);
        case When::description_contains:
            return contains(description_lower, rule.text);
        case When::type_contains:
            return contains(type_lower, rule.text);
    }
    return false;
}

}  // namespace

ChargeFacts charge_facts(std::string_view description_lower) {
    ChargeFacts facts;
    for (const Rule& rule : kRules) {
        if (rule.fact != kCategory && holds(rule, {}, description_lower)) facts.*rule.fact = true;
    }
    return facts;
}

std::string_view account_charge_category(std::string_view type_lower,
                                         std::string_view description_lower) {
    for (const Rule& rule : kRules) {
        if (rule.fact == kCategory && holds(rule, type_lower, description_lower)) {
            return rule.category;
        }
    }
    return kOtherAccountCharges;
}

}  // namespace zt
