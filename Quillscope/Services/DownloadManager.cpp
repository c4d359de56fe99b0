#include "Services/DownloadManager.h"

#include "Foundation/AtomicFileWriter.h"
#include "Foundation/FileData.h"
#include "Foundation/Paths.h"
#include "Services/LogRedaction.h"
#include "Services/String+SparkExtensions.h"

#include <filesystem>
#include <system_error>

namespace Quillscope {

using namespace Foundation;

namespace {

// Every line goes out without the secrets an address may carry (its user
// info, tokens and keys in its query): errors print the full address.
void logRedacted(std::string_view line)
{
    log(redactedText(line), "");
}

// As the console shows an optional error: "Optional(<description>)" or "nil".
void logFailedDownload(const std::optional<Error>& error)
{
    logRedacted("error in download, " + (error ? "Optional(" + error->description() + ")" : std::string("nil")) + ", " +
            (error ? error->localizedDescription() : std::string()));
}

void logFailedSave(const std::string& reason)
{
    logRedacted("Failed to save downloaded data: " + reason);
}

// An answer outside 2xx is not the file, whatever its body says.
std::optional<Error> statusError(const HTTPURLResponse& response)
{
    if (response.statusCode >= 200 && response.statusCode < 300)
        return std::nullopt;
    return URLSession::makeError(URLErrorBadServerResponse, response.url,
                                 "The server answered with HTTP status " + std::to_string(response.statusCode) + " (" +
                                     HTTPURLResponse::localizedStringForStatusCode(response.statusCode) + ").");
}

// The file of one transfer, written as the body arrives (on the session's
// transfer thread) and put in place when the transfer has finished (on its
// callback queue, which runs after the last piece). The body of an answer
// outside 2xx is an error page, not the file: it never reaches the disk.
class PartialFile {
public:
    PartialFile(URL directory, URL file) : m_directory(std::move(directory)), m_file(std::move(file)) { }

    void didReceiveResponse(const HTTPURLResponse& response) { m_isTheFile = !statusError(response); }

    bool append(std::string_view bytes)
    {
        if (!m_isTheFile)
            return true;
        if (!m_writer && !open())
            return false;
        if (auto appended = m_writer->append(bytes); !appended) {
            m_failure = appended.error();
            m_writer = nullptr;
            return false;
        }
        return true;
    }

    // Puts the complete file in place (an empty answer makes an empty file).
    VoidResult commit()
    {
        if (m_failure)
            return *m_failure;
        if (!m_writer && !open())
            return *m_failure;
        auto writer = std::exchange(m_writer, nullptr);
        return writer->commit();
    }

    // Drops what was written (the temporary file goes with the writer).
    void discard() { m_writer = nullptr; }
    const std::optional<Error>& failure() const { return m_failure; }

private:
    bool open()
    {
        std::error_code error;
        std::filesystem::create_directories(m_directory.path(), error);
        if (error) {
            m_failure = Error::make(CocoaErrorDomain, 513,
                                    "The folder “" + std::filesystem::path(m_directory.path()).filename().string() + "” couldn’t be made: " + error.message() + ".");
            return false;
        }
        // What writers killed before (a crash, SIGKILL) left here is of no use to anyone.
        AtomicFileWriter::removeLeftovers(m_directory.path());
        auto writer = AtomicFileWriter::open(m_file.path());
        if (!writer) {
            m_failure = writer.error();
            return false;
        }
        m_writer = writer.value();
        return true;
    }

    URL m_directory;
    URL m_file;
    std::shared_ptr<AtomicFileWriter> m_writer;
    std::optional<Error> m_failure;
    bool m_isTheFile { false };
};

} // namespace

DownloadManager& DownloadManager::shared()
{
    static DownloadManager manager;
    return manager;
}

URL DownloadManager::temporaryDirectory()
{
    return URL::fileURLWithPath(Paths::temporaryDirectory());
}

URL DownloadManager::downloadsDirectory()
{
    return temporaryDirectory().appendingPathComponent("downloads");
}

std::optional<URL> DownloadManager::destinationURL(const URL& directory, const URL& url)
{
    auto name = url.lastPathComponent();
    if (name.empty() || name == "/" || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    return directory.appendingPathComponent(name);
}

std::map<std::string, std::shared_ptr<URLSessionDataTask>> DownloadManager::tasks() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks;
}

void DownloadManager::download(const URL& url, const URL& directory, ForceDownload force, Completion completion)
{
    auto destination = destinationURL(directory, url);
    if (!destination) {
        logRedacted("Download refused, the address names no file: " + url.absoluteString());
        DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    if (force == ForceDownload::No) {
        std::error_code error;
        if (std::filesystem::symlink_status(destination->path(), error).type() == std::filesystem::file_type::regular) {
            completion(destination);
            return;
        }
    }

    auto key = url.absoluteString();
    // The body goes to disk as it arrives, so a download of any size holds
    // next to nothing in memory.
    auto file = std::make_shared<PartialFile>(directory, *destination);
    auto task = URLSession::shared()->dataTask(url, [url, file, destination = *destination, completion](std::optional<Data>,
                                                                                              std::optional<HTTPURLResponse> response,
                                                                                              std::optional<Error> error) mutable {
        if (file->failure()) {
            logFailedSave(file->failure()->localizedDescription());
            DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
            return;
        }
        if (!error && response)
            error = statusError(*response);
        if (error || !response) {
            file->discard();
            logFailedDownload(error);
            DispatchQueue::main().async([completion = std::move(completion), url] { completion(url); });
            return;
        }
        if (auto saved = file->commit(); !saved) {
            logFailedSave(saved.error().localizedDescription());
            DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
            return;
        }
        DispatchQueue::main().async([completion = std::move(completion), destination] { completion(destination); });
    });
    task->setDidReceiveResponse([file](const HTTPURLResponse& response) { file->didReceiveResponse(response); });
    task->setDidReceiveData([file](std::string_view bytes) { return file->append(bytes); });
    {
        std::lock_guard lock(m_mutex);
        if (auto running = m_tasks.find(key); running != m_tasks.end())
            running->second->cancel();
        m_tasks[key] = task;
    }
    task->resume();
}

} // namespace Quillscope
