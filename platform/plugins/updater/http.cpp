/*
 * Performs the updater's two HTTP transfers with libcurl: a small text answer kept in memory, and
 * a body streamed into a file descriptor. Both first pass the address through refuse_address, take
 * a fresh easy handle and apply common_options, which sets the certificate and host checks, the
 * connect timeout and the allowed protocols and redirects. Each then installs a write callback
 * with its own sink: TextSink caps the size, while FileSink checks the status, writes to the
 * descriptor and raises the download events. A callback stops the transfer by answering 0, which
 * curl reports only as a write error, so the sink records the reason and the caller reads it
 * first.
 */
#include "platform/plugins/updater/http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace zt::platform::updater {
namespace {

constexpr long connect_timeout_s = 15;
constexpr long manifest_timeout_s = 30;
// A download that moves less than one byte a second for a minute has stalled.
constexpr long stall_limit_bytes = 1;
constexpr long stall_time_s = 60;
constexpr long max_redirects = 5;

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// curl_global_init runs exactly once in the process, before the first handle is made, even when
// several threads start transfers at the same time; a null handle is answered when curl cannot
// make one.
Easy new_easy() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return Easy(curl_easy_init(), curl_easy_cleanup);
}

void common_options(CURL* curl, std::string_view url, const AddressPolicy& policy,
                    std::string_view user_agent, char* error_buffer) {
    // libcurl copies string options, so these temporary strings may end with the statement.
    curl_easy_setopt(curl, CURLOPT_URL, std::string(url).c_str());
    // curl writes its detailed message into the caller's buffer, which must stay alive until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(user_agent).c_str());
    // Keeps curl from using signals for its timeouts, since transfers may run on any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host that was connected to.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
    if (policy.allow_loopback_http) {
        // Plain HTTP only to the one address the policy names, so no redirect may leave it.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);
    }
}

// Gives curl's detailed message when it wrote one, and otherwise the generic text for the code.
std::string transfer_error(CURLcode code, const char* error_buffer) {
    return error_buffer[0] != '\0' ? std::string(error_buffer) : curl_easy_strerror(code);
}

// Only 2xx counts: 204 succeeds, while 304 or 404 do not.
bool is_success(long status) {
    return status >= 200 && status < 300;
}

struct TextSink {
    std::string* body;
    std::size_t max_bytes;
};

// Answering fewer bytes than given makes curl stop with CURLE_WRITE_ERROR. For example, with
// max_bytes 1000, 900 bytes already kept and a new chunk of 200, the total of 1100 exceeds the
// cap, so nothing of that chunk is appended and the transfer stops.
std::size_t write_text(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->max_bytes) return 0;
    sink->body->append(data, n);
    return n;
}

// refused_status and write_error keep the reason write_file stopped the transfer, because curl
// itself reports only a write error; `started` makes the started event fire once.
struct FileSink {
    CURL* curl;
    int fd;
    const DownloadEvents* events;
    bool started = false;
    long refused_status = 0;
    std::string write_error;
};

void announce(FileSink& sink) {
    if (sink.started) return;
    sink.started = true;
    curl_off_t length = -1;
    // curl answers -1 when the server gave no length, and the event then receives nothing.
    curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (sink.events->started) {
        sink.events->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
}

std::size_t write_file(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const std::size_t n = size * count;
    long status = 0;
    // The status is checked on every chunk, so the body of an error answer, such as a 404 page,
    // never reaches the file.
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    if (!is_success(status)) {
        sink->refused_status = status;
        return 0;
    }
    announce(*sink);
    // write may take only part of the chunk or be interrupted, so it is repeated until all n bytes
    // are written.
    for (std::size_t done = 0; done < n;) {
        ssize_t wrote = ::write(sink->fd, data + done, n - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            sink->write_error = std::strerror(errno);
            return 0;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Each call reports the length of one chunk, not the running total.
    if (sink->events->progress) sink->events->progress(n);
    return n;
}

}  // namespace

// Any HTTP status is answered as a success, with its number in `status`, and the caller judges it.
Result<TextFetch> fetch_text(std::string_view url, const AddressPolicy& policy,
                             std::string_view user_agent, std::size_t max_bytes) {
    if (auto refusal = refuse_address(url, policy)) return fail(*refusal);
    Easy curl = new_easy();
    if (!curl) return fail("the transfer could not be set up");
    TextFetch result;
    char error_buffer[CURL_ERROR_SIZE] = {};
    common_options(curl.get(), url, policy, user_agent, error_buffer);
    // The whole transfer, not only the connection, must end within 30 seconds.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, manifest_timeout_s);
    TextSink sink{&result.body, max_bytes};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_text);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl.get());
    // In this transfer write_text is the only source of a write error, and it stops only at the
    // cap.
    if (code == CURLE_WRITE_ERROR) {
        return fail("the answer is larger than " + std::to_string(max_bytes) + " bytes");
    }
    if (code != CURLE_OK) return fail(transfer_error(code, error_buffer));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

Result<void> download_to_fd(std::string_view url, const AddressPolicy& policy,
                            std::string_view user_agent, int fd, const DownloadEvents& events) {
    if (auto refusal = refuse_address(url, policy)) return fail(*refusal);
    Easy curl = new_easy();
    if (!curl) return fail("the transfer could not be set up");
    char error_buffer[CURL_ERROR_SIZE] = {};
    common_options(curl.get(), url, policy, user_agent, error_buffer);
    // Instead of a total time limit, a download fails only when it moves less than 1 byte a second
    // for 60 seconds, so a large package on a slow line can still complete.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, stall_limit_bytes);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, stall_time_s);
    FileSink sink{curl.get(), fd, &events, false, 0, {}};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl.get());
    // Checked before curl's code, which in these cases is only the write error that the callback
    // caused.
    if (sink.refused_status != 0) {
        return fail("the server answered HTTP " + std::to_string(sink.refused_status));
    }
    if (!sink.write_error.empty()) return fail(sink.write_error);
    if (code != CURLE_OK) return fail(transfer_error(code, error_buffer));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Covers answers whose body never reached write_file, such as an empty 404.
    if (!is_success(status)) return fail("the server answered HTTP " + std::to_string(status));
    // An empty body never reached the writer.
    announce(sink);
    return {};
}

}  // namespace zt::platform::updater
