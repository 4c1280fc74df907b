/*
 * Checks the greetd wire format in three layers: requests encoded to JSON text, response text
 * decoded to values, and length-prefixed frames sent over a socket. The encoding and decoding
 * tests call the codec directly with tables of cases. The Framing tests use a connected socket
 * pair, with the test playing greetd on `theirs` and the codec working on `ours`. The global
 * allocation functions are replaced for the whole test program, so that one framing test can
 * measure the largest block requested while a response is refused.
 */
#include "greetd/codec.hpp"

#include "run_sync.hpp"
#include <textutil/text.hpp>

#include <asio/local/connect_pair.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace glimgate::greetd;
using namespace std::string_literals;
using glimgate::testing::run_sync;

// GCC takes the replacement pair below for a mismatch when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation, to show an announced size is refused before it is allocated.
namespace {
// Atomic because operator new runs on whichever thread allocates, including the writer thread of a
// test below.
std::atomic<std::size_t> largest_allocation{0};
}

// Raises the recorded maximum with a compare-and-swap loop. If it stands at 100, this call asks
// for 200 and another thread stores 300 first, the exchange fails, `seen` becomes 300 and the loop
// ends without lowering it. The default array form forwards here, so it is counted too.
void* operator new(std::size_t size) {
    std::size_t seen = largest_allocation.load();
    while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// Both forms must use free, because the replaced operator new hands out malloc memory.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
struct EncodeCase {
    const char* name;
    Request request;
    std::string json;
};

class Encoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, WritesCompactJsonInKeyOrder) {
    auto encoded = encode_request(GetParam().request);
    // The streamed text is evaluated only when the assertion fails, which is the only time the
    // variant holds a CodecError.
    ASSERT_TRUE(std::holds_alternative<SecretText>(encoded)) << display(std::get<CodecError>(encoded));
    EXPECT_EQ(std::get<SecretText>(encoded).view(), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Encoding,
    ::testing::Values(
        EncodeCase{"create_session", request::CreateSession{"alice"},
                   R"({"type":"create_session","username":"alice"})"},
        EncodeCase{"answer", request::PostAuthMessageResponse{SecretText("hunter2")},
                   R"({"type":"post_auth_message_response","response":"hunter2"})"},
        EncodeCase{"no_answer", request::PostAuthMessageResponse{std::nullopt},
                   R"({"type":"post_auth_message_response","response":null})"},
        EncodeCase{"empty_answer", request::PostAuthMessageResponse{SecretText("")},
                   R"({"type":"post_auth_message_response","response":""})"},
        EncodeCase{"start_empty", request::StartSession{{}, {}}, R"({"type":"start_session","cmd":[],"env":[]})"},
        EncodeCase{
            "start", request::StartSession{{"sway", "--unsupported-gpu"}, {"XDG_SESSION_TYPE=wayland", "A=b"}},
            R"({"type":"start_session","cmd":["sway","--unsupported-gpu"],"env":["XDG_SESSION_TYPE=wayland","A=b"]})"},
        EncodeCase{"cancel", request::CancelSession{}, R"({"type":"cancel_session"})"},
        EncodeCase{"quote_and_backslash", request::CreateSession{"a\"b\\c"},
                   R"({"type":"create_session","username":"a\"b\\c"})"},
        EncodeCase{"short_escapes", request::CreateSession{"\b\t\n\f\r"},
                   R"({"type":"create_session","username":"\b\t\n\f\r"})"},
        EncodeCase{"other_controls", request::CreateSession{std::string("\x01\x1f\x0b", 3) + std::string(1, '\0')},
                   R"({"type":"create_session","username":"\u0001\u001f\u000b\u0000"})"},
        EncodeCase{"left_alone", request::CreateSession{"/\x7f\u00e9\u20ac\U0001F600"},
                   "{\"type\":\"create_session\",\"username\":\"/\x7f\u00e9\u20ac\U0001F600\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is written without the JSON library; it must read back as the library reads it, and
// leave as the library would write it.
TEST(Encoding, AnAnswerReadsBackAsTyped) {
    // Covers an empty answer, each kind of escape, a NUL, characters of two to four UTF-8 bytes,
    // and a text too long for a string's inline buffer.
    const std::vector<std::string> answers{
        "",
        "hunter2",
        "a\"b\\c/d",
        "\b\t\n\f\r",
        std::string("\x01\x1f\x0b\x7f", 4) + std::string(1, '\0'),
        "\u00e9\u20ac\U0001F600 \u2028",
        "a-long-passphrase-that-lives-on-the-heap-even-in-a-std-string",
    };
    for (const auto& answer : answers) {
        auto encoded = encode_request(request::PostAuthMessageResponse{SecretText(answer)});
        ASSERT_TRUE(std::holds_alternative<SecretText>(encoded)) << answer;
        const auto payload = std::get<SecretText>(encoded).view();
        const auto parsed = nlohmann::json::parse(payload);
        EXPECT_EQ(parsed.at("type"), "post_auth_message_response");
        EXPECT_EQ(parsed.at("response").get<std::string>(), answer);
        // ordered_json keeps insertion order. Plain json sorts its keys and would put "response"
        // before "type", so its dump could not match.
        nlohmann::ordered_json expected{{"type", "post_auth_message_response"}, {"response", answer}};
        EXPECT_EQ(payload, expected.dump()) << answer;
    }
}

TEST(Encoding, AnAnswerThatIsNotUtf8IsASerializationFailureThatDoesNotQuoteIt) {
    // Four ways to break UTF-8: a byte that never occurs in it, a lead byte without its
    // continuation, an encoded surrogate, and an overlong form of the slash.
    for (const std::string answer : {"a\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        auto encoded = encode_request(request::PostAuthMessageResponse{SecretText(answer)});
        ASSERT_TRUE(std::holds_alternative<CodecError>(encoded)) << answer;
        const auto text = display(std::get<CodecError>(encoded));
        EXPECT_TRUE(text.starts_with("serialization error: ")) << text;
        // The answer may be a password and the error text gets displayed, so the offending input
        // must not appear in it.
        EXPECT_EQ(text.find(answer), std::string::npos) << text;
    }
}

// The same rule for a username: bad bytes give a Serialization error, not an exception or replaced
// characters.
TEST(Encoding, TextThatIsNotUtf8IsASerializationFailure) {
    auto encoded = encode_request(request::CreateSession{"a\xff"});
    ASSERT_TRUE(std::holds_alternative<CodecError>(encoded));
    EXPECT_TRUE(std::holds_alternative<codec_error::Serialization>(std::get<CodecError>(encoded)));
    EXPECT_TRUE(display(std::get<CodecError>(encoded)).starts_with("serialization error: "));
}

struct DecodeCase {
    const char* name;
    std::string payload;
    std::optional<Response> expected;  // empty: must fail
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// A refusal must be a Serialization error with a non-empty text. The UTF-8 check matters most for
// the payload holding a bad byte, which a message could otherwise carry along.
TEST_P(Decoding, DecodesOrRefuses) {
    auto decoded = decode_response(GetParam().payload);
    if (GetParam().expected) {
        ASSERT_TRUE(std::holds_alternative<Response>(decoded)) << display(std::get<CodecError>(decoded));
        EXPECT_EQ(std::get<Response>(decoded), *GetParam().expected);
    } else {
        ASSERT_TRUE(std::holds_alternative<CodecError>(decoded));
        const auto& error = std::get<CodecError>(decoded);
        ASSERT_TRUE(std::holds_alternative<codec_error::Serialization>(error));
        const auto& text = std::get<codec_error::Serialization>(error).text;
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(textutil::is_valid_utf8(text)) << "shown on screen as it is";
    }
}

const Response success{response::Success{}};

// Only keys that the response type uses are checked. A repeated "description" of mixed types is
// ignored in a success but refused in an error, and a repeated "type" is refused even with equal
// values. Keys inside an ignored value do not count as top-level ones. After the object only
// whitespace may follow; the cases with NULs use the s suffix so that the bytes stay in the
// string.
INSTANTIATE_TEST_SUITE_P(
    Responses, Decoding,
    ::testing::Values(
        DecodeCase{"success", R"({"type":"success"})", success},
        DecodeCase{"error_keys_in_any_order", R"({"description":"x","error_type":"auth_error","type":"error"})",
                   Response{response::Error{ErrorType::AuthError, "x"}}},
        DecodeCase{"generic_error", R"({"type":"error","error_type":"error","description":"no \"such\" user"})",
                   Response{response::Error{ErrorType::Error, "no \"such\" user"}}},
        DecodeCase{"secret", R"({"type":"auth_message","auth_message_type":"secret","auth_message":"Password: "})",
                   Response{response::AuthMessage{AuthMessageType::Secret, "Password: "}}},
        DecodeCase{"visible", R"({"auth_message":"login:","type":"auth_message","auth_message_type":"visible"})",
                   Response{response::AuthMessage{AuthMessageType::Visible, "login:"}}},
        DecodeCase{"info", R"({"type":"auth_message","auth_message_type":"info","auth_message":"\u00e9\n"})",
                   Response{response::AuthMessage{AuthMessageType::Info, "\u00e9\n"}}},
        DecodeCase{"error_notice", R"({"type":"auth_message","auth_message_type":"error","auth_message":""})",
                   Response{response::AuthMessage{AuthMessageType::Error, ""}}},
        DecodeCase{"unknown_key_ignored", R"({"type":"success","extra":1})", success},
        DecodeCase{"nested_keys_ignored", R"({"extra":{"type":"bogus","type":[1,{"a":null}]},"type":"success"})",
                   success},
        DecodeCase{"unlisted_key_twice_ignored", R"({"type":"success","description":"a","description":2})", success},
        DecodeCase{"trailing_whitespace", "{\"type\":\"success\"} \t\r\n", success},
        DecodeCase{"unknown_auth_kind", R"({"type":"auth_message","auth_message_type":"prompt","auth_message":"x"})",
                   std::nullopt},
        DecodeCase{"unknown_error_type", R"({"type":"error","error_type":"fatal","description":"x"})", std::nullopt},
        DecodeCase{"unknown_type", R"({"type":"bogus"})", std::nullopt},
        DecodeCase{"type_not_text", R"({"type":1})", std::nullopt},
        DecodeCase{"no_type", R"({"description":"x"})", std::nullopt},
        DecodeCase{"missing_description", R"({"type":"error","error_type":"error"})", std::nullopt},
        DecodeCase{"missing_auth_text", R"({"type":"auth_message","auth_message_type":"info"})", std::nullopt},
        DecodeCase{"description_not_text", R"({"type":"error","error_type":"error","description":5})", std::nullopt},
        DecodeCase{"type_twice", R"({"type":"success","type":"success"})", std::nullopt},
        DecodeCase{"description_twice", R"({"type":"error","error_type":"error","description":"a","description":"a"})",
                   std::nullopt},
        DecodeCase{"trailing_garbage", R"({"type":"success"}x)", std::nullopt},
        DecodeCase{"nul_after_object", "{\"type\":\"success\"}\0\0"s, std::nullopt},
        DecodeCase{"nul_inside_text", "{\"type\":\"error\",\"error_type\":\"error\",\"description\":\"a\0b\"}"s,
                   std::nullopt},
        DecodeCase{"second_object", R"({"type":"success"}{})", std::nullopt}, DecodeCase{"empty", "", std::nullopt},
        DecodeCase{"whitespace_only", " \n", std::nullopt},
        DecodeCase{"array", R"([{"type":"success"}])", std::nullopt},
        DecodeCase{"string", R"("success")", std::nullopt},
        DecodeCase{"cut_short", R"({"type":"success")", std::nullopt},
        DecodeCase{"not_utf8", "{\"type\":\"error\",\"error_type\":\"error\",\"description\":\"\xff\"}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoding, SyntaxFailuresSayWhereTheReaderStopped) {
    auto decoded = decode_response("{\"type\":\"success\"}\n  x");
    ASSERT_TRUE(std::holds_alternative<CodecError>(decoded));
    const auto text = display(std::get<CodecError>(decoded));
    EXPECT_TRUE(text.starts_with("serialization error: ")) << text;
    EXPECT_TRUE(text.ends_with(" at line 2 column 3")) << text;
}

TEST(Decoding, NumberOverflowSaysWhereTheReaderStopped) {
    auto decoded = decode_response("{\"type\":\"success\",\n \"x\": 1e400}");
    ASSERT_TRUE(std::holds_alternative<CodecError>(decoded));
    const auto text = display(std::get<CodecError>(decoded));
    EXPECT_EQ(text, "serialization error: number overflow parsing '1e400' at line 2 column 11");
}

// The reader keeps no recursion per level, so a frame-sized nesting is read, or refused, in constant stack.
TEST(Decoding, DeepNestingWithinOneFrameDoesNotExhaustTheStack) {
    // With a limit of 1048576 this gives 524224 levels. The prefix is 22 characters, the brackets
    // 1048448 and the closing brace 1, so the text is 1048471 long and stays under the limit.
    const std::size_t depth = max_response_length / 2 - 64;
    const std::string nested = R"({"type":"success","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    ASSERT_LE(nested.size(), max_response_length);
    EXPECT_EQ(std::get<Response>(decode_response(nested)), success);
    // Same depth with nothing closed, so the input ends at the deepest level and the error path is
    // tried there too.
    const std::string cut = R"({"type":"success","x":)" + std::string(depth, '[');
    EXPECT_TRUE(std::holds_alternative<CodecError>(decode_response(cut)));
}

// Both ends of a connected socket pair on a private io_context.
class Framing : public ::testing::Test {
protected:
    Framing() { asio::local::connect_pair(ours, theirs); }

    // Blocks until the kernel has taken all the bytes. With no reader running yet, this suits only
    // data that fits the socket buffer.
    void peer_sends(std::string_view bytes) { asio::write(theirs, asio::buffer(bytes.data(), bytes.size())); }
    std::variant<Response, CodecError> read() { return run_sync(context, read_response(ours)); }

    // Blocks until exactly `size` bytes have come and leaves anything further in the socket for
    // the next call.
    std::string peer_reads(std::size_t size) {
        std::string bytes(size, '\0');
        asio::read(theirs, asio::buffer(bytes));
        return bytes;
    }

    // Declared before the sockets, which are built on it and must be destroyed first.
    asio::io_context context;
    UnixSocket ours{context};
    UnixSocket theirs{context};
};

// Copies the four bytes in the machine's own order, as greetd's protocol has it.
std::string length_bytes(std::uint32_t length) { return std::string(reinterpret_cast<const char*>(&length), 4); }

TEST_F(Framing, CreateSessionFrameStartsWithItsLength) {
    const auto failure = run_sync(context, write_request(ours, request::CreateSession{"alice"}));
    ASSERT_FALSE(failure.has_value());
    // 0x2c is 44, the length of the JSON below; low byte first holds on a little-endian machine.
    // The explicit 4 keeps the zero bytes in the string.
    EXPECT_EQ(peer_reads(4), std::string("\x2c\x00\x00\x00", 4));
    EXPECT_EQ(peer_reads(44), R"({"type":"create_session","username":"alice"})");
}

TEST_F(Framing, ReadsOneFrameAndLeavesTheNext) {
    const std::string first = R"({"type":"auth_message","auth_message_type":"secret","auth_message":"Password: "})";
    // Both frames are already waiting when the first read starts, so a reader that took more than
    // the announced length would spoil the second.
    peer_sends(length_bytes(first.size()) + first + length_bytes(18) + R"({"type":"success"})");
    const Response prompt{response::AuthMessage{AuthMessageType::Secret, "Password: "}};
    EXPECT_EQ(std::get<Response>(read()), prompt);
    EXPECT_EQ(std::get<Response>(read()), success);
}

TEST_F(Framing, EndOfStreamInsideTheLengthIsEof) {
    // Two of the four length bytes. The close does not discard them, so the reader meets the end
    // of the stream halfway through the length and still has to report plain Eof.
    peer_sends(std::string("\x10\x00", 2));
    theirs.close();
    EXPECT_EQ(std::get<CodecError>(read()), CodecError{codec_error::Eof{}});
}

TEST_F(Framing, EndOfStreamAtAFrameBoundaryIsEof) {
    theirs.close();
    const auto result = read();
    EXPECT_EQ(display(std::get<CodecError>(result)), "EOF");
}

TEST_F(Framing, EndOfStreamInsideThePayloadIsEarlyEof) {
    // Announces 18 bytes and delivers 7, so the end falls inside a payload, which is a different
    // error from Eof.
    peer_sends(length_bytes(18) + R"({"type")");
    theirs.close();
    EXPECT_EQ(display(std::get<CodecError>(read())), "i/o error: early eof");
}

TEST_F(Framing, EmptyPayloadFailsToDecode) {
    // A zero length is a valid frame: the empty payload reaches the decoder, which refuses it as
    // it does any empty text.
    peer_sends(length_bytes(0));
    EXPECT_TRUE(std::holds_alternative<codec_error::Serialization>(std::get<CodecError>(read())));
}

TEST_F(Framing, AnnouncedLengthAboveOneMebibyteIsRefusedUnallocated) {
    // Earlier tests allocate blocks of a mebibyte and more, so the maximum has to restart just
    // before the read under test.
    largest_allocation = 0;
    peer_sends(length_bytes(0xFFFFFFFF));  // the peer stays open: a reader that waited would hang
    const auto result = read();
    EXPECT_EQ(display(std::get<CodecError>(result)),
              "i/o error: response of 4294967295 bytes exceeds the limit of 1048576 bytes");
    EXPECT_LT(largest_allocation.load(), std::size_t{1} << 20);

    // Refusing the first frame consumed only its four length bytes, so these are read as a new
    // length. One byte over the limit is already too much.
    peer_sends(length_bytes(max_response_length + 1));
    EXPECT_TRUE(std::holds_alternative<codec_error::Io>(std::get<CodecError>(read())));
}

TEST_F(Framing, ResponseOfExactlyOneMebibyteIsRead) {
    std::string payload(R"({"type":"success"})");
    // Pads with spaces, which are allowed after the object, so the size is at the limit and the
    // content still decodes.
    payload.resize(max_response_length, ' ');
    asio::error_code ignored;
    // The frame may be larger than the socket buffer, so writing it on the test thread could block
    // before the read begins. The error code overload keeps a failed write from throwing, which
    // would terminate the program from this thread.
    std::thread writer([&] { asio::write(theirs, asio::buffer(length_bytes(payload.size()) + payload), ignored); });
    const auto result = read();
    // Joined before the variant is opened: std::get throws on an error result, and destroying a
    // joinable thread would terminate the program.
    writer.join();
    EXPECT_EQ(std::get<Response>(result), success);
}

TEST_F(Framing, WritingToAClosedPeerIsAnIoFailureWithTheSystemText) {
    theirs.close();
    // The failure must come back as a value; a SIGPIPE would end the test program instead.
    const auto failure = run_sync(context, write_request(ours, request::CancelSession{}));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(display(*failure), "i/o error: Broken pipe (os error 32)");
}

}  // namespace
