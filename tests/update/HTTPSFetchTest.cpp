#include "update/HTTPSFetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fakes/Leaks.h"
#include "fakes/WaitUntil.h"
#include "platform/Sockets.h"
#include "update/FetchSupport.h"
#include "update/UpdateServer.h"

namespace quillbay {
namespace {

using fakes::httpAnswer;
using fakes::httpRedirect;
using fakes::UpdateServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using Code = FetchError::Code;
using Manner = UpdateServer::Manner;

constexpr const char* address = "https://updates.test/api/latest";

class HTTPSFetch : public testing::Test {
 protected:
    std::string fetch(const std::string& url = address) {
        return fetchHTTPS(url, server.options(), StopToken());
    }
    std::optional<Code> failure(const std::string& url = address) {
        return fetchFailure(url, server.options());
    }

    UpdateServer server;
};

TEST_F(HTTPSFetch, returns_the_body) {
    server.set("updates.test", httpAnswer("{\"a\": \"\\u0000 und \xc3\xbc\"}\r\n"));
    EXPECT_EQ(fetch(), "{\"a\": \"\\u0000 und \xc3\xbc\"}\r\n");
}

TEST_F(HTTPSFetch, asks_with_one_header_of_its_own) {
    server.set("updates.test", httpAnswer("{}"));
    fetch();
    EXPECT_THAT(server.requests(), ElementsAre("GET /api/latest HTTP/1.1\r\n"
                                               "Host: updates.test\r\n"
                                               "Accept: application/json\r\n"
                                               "\r\n"));
}

TEST_F(HTTPSFetch, every_status_is_an_answer) {
    for (const char* status : {"404 Not Found", "500 Internal Server Error", "503 Service Unavailable"}) {
        server.set("updates.test", httpAnswer("body", status));
        EXPECT_EQ(fetch(), "body") << status;
    }
}

TEST_F(HTTPSFetch, an_answer_in_pieces_is_put_together) {
    server.set("updates.test",
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n{\"a\r\n4\r\n\": "
               "1\r\n1\r\n}\r\n0\r\n\r\n");
    EXPECT_EQ(fetch(), "{\"a\": 1}");
}

TEST_F(HTTPSFetch, an_answer_of_exactly_1_MiB_is_taken) {
    const std::string body(1'048'576, 'a');
    server.set("updates.test", httpAnswer(body));
    EXPECT_EQ(fetch(), body);
}

TEST_F(HTTPSFetch, an_answer_of_one_byte_more_is_refused) {
    server.set("updates.test", httpAnswer(std::string(1'048'577, 'a')));
    EXPECT_EQ(failure(), Code::other);
}

TEST_F(HTTPSFetch, an_answer_of_2_MiB_is_refused) {
    server.set("updates.test", httpAnswer(std::string(2'097'152, 'a')));
    EXPECT_EQ(failure(), Code::other);
}

TEST_F(HTTPSFetch, an_answer_without_end_is_cut_off) {
    server.set("updates.test", "HTTP/1.1 200 OK\r\n\r\n", Manner::floods);
    EXPECT_EQ(failure(), Code::other);
    ASSERT_TRUE(fakes::waitUntil([&] { return server.flooded().has_value(); }));
    // What the system's buffers of both sides hold comes on top of what was read.
    EXPECT_LT(server.flooded(), 32'000'000);
}

TEST_F(HTTPSFetch, headers_of_more_than_256_KiB_are_refused) {
    const auto times = [](int count, const std::string& text) {
        std::string all;
        while (count-- > 0)
            all += text;
        return all;
    };
    const std::string line = "A: " + std::string(1019, 'b') + "\r\n";  // 1 KiB
    server.set("updates.test", "HTTP/1.1 200 OK\r\n" + times(255, line) + "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(failure(), std::nullopt);
    server.set("updates.test", "HTTP/1.1 200 OK\r\n" + times(256, line) + "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(failure(), Code::other);
    // Interim answers, of which there may be any number, and trailers behind a body.
    server.set("updates.test", times(256, "HTTP/1.1 103 Early Hints\r\n" + line + "\r\n") + httpAnswer("{}"));
    EXPECT_EQ(failure(), Code::other);
    server.set("updates.test", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n" +
                                   times(256, line) + "\r\n");
    EXPECT_EQ(failure(), Code::other);
}

TEST_F(HTTPSFetch, a_redirect_to_https_is_followed) {
    server.set("updates.test", httpRedirect("https://elsewhere.test/latest.json"));
    server.set("elsewhere.test", httpAnswer("moved"));
    EXPECT_EQ(fetch(), "moved");
    EXPECT_THAT(server.requests(), ElementsAre(testing::_,
                                               "GET /latest.json HTTP/1.1\r\n"
                                               "Host: elsewhere.test\r\n"
                                               "Accept: application/json\r\n"
                                               "\r\n"));
}

TEST_F(HTTPSFetch, a_redirect_to_http_is_refused) {
    const UpdateServer inTheClear(std::nullopt);
    inTheClear.set("elsewhere.test", httpAnswer("moved"));
    HTTPSOptions options = server.options();
    options.connectTo = {server.connectTo("updates.test"), "elsewhere.test:80:" + inTheClear.host()};
    server.set("updates.test", httpRedirect("http://elsewhere.test/latest.json"));
    EXPECT_EQ(fetchFailure(address, options), Code::other);
    EXPECT_THAT(inTheClear.requests(), SizeIs(0));
}

TEST_F(HTTPSFetch, a_redirect_to_a_file_is_refused) {
    server.set("updates.test", httpRedirect("file:///etc/hostname"));
    EXPECT_EQ(failure(), Code::other);
}

TEST_F(HTTPSFetch, redirects_without_end_are_given_up_after_the_fifth) {
    server.set("updates.test", httpRedirect("https://updates.test/api/latest"));
    EXPECT_EQ(failure(), Code::tooManyRedirects);
    EXPECT_THAT(server.requests(), SizeIs(6));
}

TEST_F(HTTPSFetch, nothing_but_https_is_fetched) {
    EXPECT_EQ(failure("http://updates.test/api/latest"), Code::other);
    EXPECT_EQ(failure("file:///etc/hostname"), Code::other);
    EXPECT_EQ(failure("no address"), Code::other);
}

TEST_F(HTTPSFetch, cookies_are_not_sent_back) {
    server.set("updates.test",
               "HTTP/1.1 302 Found\r\nSet-Cookie: a=b; Path=/\r\n"
               "Location: https://updates.test/api/latest\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(failure(), Code::tooManyRedirects);
    EXPECT_THAT(server.requests(), testing::Each(Not(HasSubstr("Cookie"))));
}

TEST_F(HTTPSFetch, an_address_with_credentials_is_refused) {
    EXPECT_EQ(failure("https://user:word@updates.test/api/latest"), Code::other);
    EXPECT_THAT(server.requests(), SizeIs(0));
    server.set("updates.test", httpRedirect("https://user:word@elsewhere.test/"));
    EXPECT_EQ(failure(), Code::other);
    EXPECT_THAT(server.requests(), SizeIs(1));
}

TEST_F(HTTPSFetch, a_server_that_closes_in_the_middle_is_a_lost_connection) {
    server.set("updates.test", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
    EXPECT_EQ(failure(), Code::networkConnectionLost);
}

TEST_F(HTTPSFetch, a_server_that_breaks_off_in_the_middle_is_a_lost_connection) {
    server.set("updates.test", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf", Manner::aborts);
    EXPECT_EQ(failure(), Code::networkConnectionLost);
}

TEST_F(HTTPSFetch, a_server_that_says_nothing_is_a_lost_connection) {
    server.set("updates.test", "");
    EXPECT_EQ(failure(), Code::networkConnectionLost);
}

TEST_F(HTTPSFetch, an_answer_that_is_not_http_is_a_bad_one) {
    server.set("updates.test", "SSH-2.0-server\r\n");
    EXPECT_EQ(failure(), Code::other);
}

TEST_F(HTTPSFetch, a_server_that_hangs_times_out) {
    for (const char* beginning : {"", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf"}) {
        server.set("updates.test", beginning, Manner::hangs);
        HTTPSOptions options = server.options();
        options.timeout = std::chrono::milliseconds(300);
        EXPECT_EQ(fetchFailure(address, options), Code::timedOut) << beginning;
    }
}

TEST_F(HTTPSFetch, a_port_that_is_closed_cannot_be_connected_to) {
    HTTPSOptions options = server.options();
    const ClosedPort closed;
    options.connectTo = {"updates.test:443:" + closed.host()};
    EXPECT_EQ(fetchFailure(address, options), Code::cannotConnectToHost);
}

TEST_F(HTTPSFetch, a_host_without_a_route_means_that_there_is_no_network) {
    HTTPSOptions options = server.options();
    options.connectTo = {std::string("updates.test:443:") + unreachableHost};
    EXPECT_EQ(fetchFailure(address, options), Code::notConnectedToInternet);
}

TEST_F(HTTPSFetch, a_name_that_does_not_exist_is_not_found) {
    EXPECT_EQ(failure(std::string("https://") + unresolvableHost + "/api/latest"), Code::cannotFindHost);
}

TEST_F(HTTPSFetch, the_users_proxy_is_obeyed) {
    server.set("updates.test", httpAnswer("without a proxy"));
    const ClosedPort closed;
    ::setenv("https_proxy", ("http://" + closed.host()).c_str(), 1);
    EXPECT_EQ(failure(), Code::cannotConnectToHost);
    ::setenv("https_proxy", (std::string("http://") + unresolvableHost + ":3128").c_str(), 1);
    EXPECT_EQ(failure(), Code::dnsLookupFailed);
    ::unsetenv("https_proxy");
    EXPECT_EQ(fetch(), "without a proxy");
}

TEST_F(HTTPSFetch, a_stop_ends_a_hanging_fetch_at_once) {
    server.set("updates.test", "", Manner::hangs);
    const StopSource source;
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&] {
        fakes::waitUntil([&] { return !server.requests().empty(); });
        // A stretch for the client to come to rest: at first it wakes up by itself now and then, to see
        // whether another of the host's addresses would do better.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stopped = std::chrono::steady_clock::now();
        source.requestStop();
    });
    // The time-out is a minute.
    EXPECT_EQ(fetchFailure(address, server.options(), source.token()), Code::cancelled);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_LT(ended - stopped, std::chrono::seconds(5));
    EXPECT_TRUE(fakes::waitUntil([&] { return server.clientHasLeft(); }));
}

TEST_F(HTTPSFetch, a_fetch_that_is_not_wanted_any_more_asks_nobody) {
    const StopSource source;
    source.requestStop();
    EXPECT_EQ(fetchFailure(address, server.options(), source.token()), Code::cancelled);
    EXPECT_THAT(server.requests(), SizeIs(0));
}

TEST_F(HTTPSFetch, no_descriptor_is_left_over) {
    server.set("updates.test", httpRedirect("https://elsewhere.test/"));
    server.set("elsewhere.test", httpAnswer("moved"));
    server.set("fallback.test", "half", Manner::aborts);
    // The library opens what it keeps for ever the first time.
    fetch();
    const std::size_t before = fakes::openDescriptors();
    for (int count = 0; count < 5; ++count) {
        fetch();
        failure("https://fallback.test/");
    }
    EXPECT_EQ(fakes::openDescriptors(), before);
}

}  // namespace
}  // namespace quillbay
