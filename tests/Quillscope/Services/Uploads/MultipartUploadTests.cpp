// Form uploads with one file part, sent to a real HTTP server on 127.0.0.1
// and taken apart there as a server would.
#include "Foundation/FileData.h"
#include "Foundation/URLSession.h"
#include "Foundation/UUID.h"
#include "Services/URLRequestBuilding.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <fstream>
#include <future>

using namespace Quillscope;
using namespace Foundation;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace fs = std::filesystem;

namespace {

// One part of a multipart/form-data body, as the server reads it.
struct FormPart {
    std::string disposition;
    std::string contentType;
    std::string content;
};

std::optional<FormPart> parseForm(const LoopbackHttpServer::Request& request)
{
    const std::string prefix = "multipart/form-data; boundary=";
    auto contentType = request.header("content-type");
    if (!contentType.starts_with(prefix) || !UUID::fromString(contentType.substr(prefix.size())))
        return std::nullopt;
    auto boundary = contentType.substr(prefix.size());
    const std::string& body = request.body;
    auto opening = "\r\n--" + boundary + "\r\n";
    auto closing = "\r\n--" + boundary + "--\r\n";
    auto headersEnd = body.find("\r\n\r\n", opening.size());
    if (!body.starts_with(opening) || !body.ends_with(closing) || headersEnd == std::string::npos)
        return std::nullopt;
    FormPart part;
    std::string headers = body.substr(opening.size(), headersEnd + 2 - opening.size());
    for (std::size_t start = 0, end; (end = headers.find("\r\n", start)) != std::string::npos; start = end + 2) {
        auto line = headers.substr(start, end - start);
        if (line.starts_with("Content-Disposition: "))
            part.disposition = line.substr(21);
        else if (line.starts_with("Content-Type: "))
            part.contentType = line.substr(14);
        else
            return std::nullopt; // a header line the form did not ask for
    }
    part.content = body.substr(headersEnd + 4, body.size() - closing.size() - headersEnd - 4);
    return part;
}

class MultipartUploadTest : public QuillTesting::RealTimeQuillTest {
protected:
    MultipartUploadTest() { m_server.start(); }

    std::optional<Error> send(const URLRequest& request)
    {
        std::promise<std::optional<Error>> done;
        URLSession::shared()->dataTask(request, [&](auto, auto, std::optional<Error> error) { done.set_value(std::move(error)); })->resume();
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
        return future.get();
    }

    fs::path writeFile(const std::string& name, const std::string& bytes)
    {
        auto path = home() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    URLRequest upload(const std::string& path = "/upload")
    {
        URLRequest request(*URL::withString(m_server.url(path)));
        request.httpMethod = "POST";
        request.setValue("kept", "X-Client");
        return request;
    }

    LoopbackHttpServer m_server;
};

// Bytes that hold what a form uses itself: line breaks, dashes, quotes, NUL.
std::string binaryContent(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return "\r\n--\"x\"\r\n" + bytes;
}

} // namespace

TEST_F(MultipartUploadTest, AFormWithOneFilePartArrivesAsSent)
{
    m_server.route("/upload", Response::ok("stored"));
    m_server.route("/moved", Response::redirect(m_server.url("/upload"), 307));
    auto content = binaryContent(3 << 20);
    auto file = writeFile("cat photo.jpg", content);

    enum class Source { Data, File, FileAfterRedirect };
    for (auto source : { Source::Data, Source::File, Source::FileAfterRedirect }) {
        auto request = upload(source == Source::FileAfterRedirect ? "/moved" : "/upload");
        if (source == Source::Data) {
            ASSERT_TRUE(setMultipartBody(request, Data(content.begin(), content.end()), "photo", "cat photo.jpg", "image/jpeg"));
        } else {
            ASSERT_TRUE(setMultipartFile(request, URL::fileURLWithPath(file), "photo", "image/jpeg"));
            EXPECT_FALSE(request.httpBody) << "the file is read as it is sent, not held";
        }
        ASSERT_FALSE(send(request)) << int(source);

        auto received = m_server.requests().back();
        EXPECT_EQ(received.path, "/upload");
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.header("x-client"), "kept");
        EXPECT_EQ(received.header("content-length"), std::to_string(received.body.size()));
        auto part = parseForm(received);
        ASSERT_TRUE(part) << int(source);
        EXPECT_EQ(part->disposition, "form-data; name=\"photo\"; filename=\"cat photo.jpg\"");
        EXPECT_EQ(part->contentType, "image/jpeg");
        EXPECT_TRUE(part->content == content) << int(source);
    }
    EXPECT_NE(m_server.requests()[0].header("content-type"), m_server.requests()[1].header("content-type")) << "a new boundary each time";
}

TEST_F(MultipartUploadTest, ValuesThatCouldWriteHeaderLinesAndUnreadableFilesAreRefused)
{
    auto before = upload();
    before.httpBody = Data { 'o', 'l', 'd' };

    struct Case {
        std::string name, fileName, mimeType, complaint;
    };
    for (auto& c : std::vector<Case> {
             { "photo\r\nX-Injected: 1", "a.jpg", "image/jpeg", "field name" },
             { "photo", "a.jpg\"; name=\"admin", "image/jpeg", "file name" },
             { "photo", "a\n.jpg", "image/jpeg", "file name" },
             { "photo", "a.jpg", "image/jpeg\r\n\r\n--boundary", "media type" },
         }) {
        auto request = before;
        auto refused = setMultipartBody(request, Data { 'x' }, c.name, c.fileName, c.mimeType);
        ASSERT_FALSE(refused) << c.complaint;
        EXPECT_EQ(refused.error().localizedDescription(),
                  "The form’s " + c.complaint + " can’t be sent: it holds a carriage return, a line feed or a double quote.");
        EXPECT_EQ(request.allHTTPHeaderFields, before.allHTTPHeaderFields);
        EXPECT_EQ(request.httpBody, before.httpBody);

        auto file = writeFile(c.fileName, "x");
        EXPECT_FALSE(setMultipartFile(request, URL::fileURLWithPath(file), c.name, c.mimeType)) << c.complaint;
        EXPECT_EQ(request.allHTTPHeaderFields, before.allHTTPHeaderFields);
        EXPECT_EQ(request.httpBody, before.httpBody);
        EXPECT_FALSE(request.httpBodyStream);
    }

    fs::create_directories(home() / "folder.jpg");
    for (auto& [file, complaint] : std::vector<std::pair<URL, std::string>> {
             { URL::fileURLWithPath(home() / "missing.jpg"), "The file “missing.jpg” couldn’t be sent: No such file or directory." },
             { URL::fileURLWithPath(home() / "folder.jpg"), "The file “folder.jpg” couldn’t be sent: it is not a regular file." },
             { *URL::withString("https://example.org/a.jpg"), "Only a local file can be sent in a form: https://example.org/a.jpg" },
         }) {
        auto request = before;
        auto refused = setMultipartFile(request, file, "photo", "image/jpeg");
        ASSERT_FALSE(refused) << file.absoluteString();
        EXPECT_EQ(refused.error().localizedDescription(), complaint);
        EXPECT_EQ(request.allHTTPHeaderFields, before.allHTTPHeaderFields);
        EXPECT_EQ(request.httpBody, before.httpBody);
    }

    auto request = before;
    EXPECT_TRUE(setMultipartBody(request, std::nullopt, "photo", "a.jpg", "image/jpeg")) << "absent data changes nothing";
    EXPECT_EQ(request.allHTTPHeaderFields, before.allHTTPHeaderFields);
    EXPECT_EQ(request.httpBody, before.httpBody);
}

TEST_F(MultipartUploadTest, AFileWhoseLengthChangesBeforeItIsSentFailsTheUpload)
{
    m_server.route("/upload", Response::ok("stored"));
    for (std::string changed : { std::string("shorter"), std::string(2 << 20, 'y') }) {
        auto file = writeFile("notes.txt", std::string(1 << 20, 'x'));
        auto request = upload();
        ASSERT_TRUE(setMultipartFile(request, URL::fileURLWithPath(file), "notes", "text/plain"));
        writeFile("notes.txt", changed);
        auto error = send(request);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, URLErrorRequestBodyStreamExhausted);
        EXPECT_NE(error->localizedDescription().find("“notes.txt”"), std::string::npos) << error->localizedDescription();
    }
    EXPECT_EQ(m_server.requestCount("/upload"), 0u) << "a body other than the announced one never arrives whole";
}
