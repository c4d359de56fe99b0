#include "Services/DownloadManager.h"

#include "Foundation/Console.h"
#include "Foundation/FileData.h"
#include "Foundation/Paths.h"

#include <filesystem>
#include <system_error>

namespace Quillscope {

using namespace Foundation;

namespace {

// How the console shows an optional error: Optional(Error Domain=...) or nil.
std::string describe(const std::optional<Error>& error)
{
    if (!error)
        return "nil";
    std::string text = "Optional(Error Domain=" + error->domain + " Code=" + std::to_string(error->code) + " \"" + error->localizedDescription() + "\"";
    if (!error->userInfo.empty()) {
        text += " UserInfo={";
        bool first = true;
        for (auto& [key, value] : error->userInfo) {
            text += (first ? "" : ", ") + key + "=" + value;
            first = false;
        }
        text += "}";
    }
    return text + ")";
}

void logFailedDownload(const std::optional<Error>& error)
{
    print("error in download, " + describe(error) + ", " + (error ? error->localizedDescription() : std::string()));
}

void logFailedSave(const std::string& reason)
{
    print("Failed to save downloaded data: " + reason);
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

VoidResult save(const Data& data, const URL& directory, const URL& file)
{
    std::error_code error;
    std::filesystem::create_directories(directory.path(), error);
    if (error) {
        return Error::make(CocoaErrorDomain, 513,
                           "The folder “" + std::filesystem::path(directory.path()).filename().string() + "” couldn’t be made: " + error.message() + ".");
    }
    return writeFileAtomically(file.path(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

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
        print("Download refused, the address names no file: " + url.absoluteString());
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
    auto task = URLSession::shared()->dataTask(url, [url, directory, destination = *destination, completion](std::optional<Data> data,
                                                                                                    std::optional<HTTPURLResponse> response,
                                                                                                    std::optional<Error> error) mutable {
        if (!error && response)
            error = statusError(*response);
        if (error || !data) {
            logFailedDownload(error);
            DispatchQueue::main().async([completion = std::move(completion), url] { completion(url); });
            return;
        }
        auto saved = save(*data, directory, destination);
        data.reset(); // the body is on disk: let go of it before the main queue runs
        if (!saved) {
            logFailedSave(saved.error().localizedDescription());
            DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
            return;
        }
        DispatchQueue::main().async([completion = std::move(completion), destination] { completion(destination); });
    });
    {
        std::lock_guard lock(m_mutex);
        if (auto running = m_tasks.find(key); running != m_tasks.end())
            running->second->cancel();
        m_tasks[key] = task;
    }
    task->resume();
}

} // namespace Quillscope
