// DownloadManager: downloads a remote file into a local folder, one transfer
// per address.
//
// download(url, directory, force, completion):
//  - the local file is the directory plus the address's last path component
//    (its query takes no part). An address that names no file (an empty
//    name, "/", "." or "..", percent-encoded ones included) is refused: a
//    console line names the address and the completion gets nullopt.
//  - without ForceDownload::Yes, a regular file already at that place is the
//    answer, at once, on the caller's thread (a folder or anything else there
//    does not count).
//  - otherwise any transfer of the same address still running is cancelled
//    (its completion then gets the remote address) and a new one starts on
//    URLSession::shared(). The body streams, as it arrives, into a temporary
//    file beside the destination ("<name>.tmp-XXXXXX", the name cut short
//    when a long one would not fit), which is flushed and renamed over it
//    when complete: a crash never leaves a partial file under the final name,
//    and a download of any size holds next to nothing in memory. Before it
//    writes into a folder, the temporary files that killed downloads left
//    there are removed (never one that a running download writes).
//  - results reach the completion on the main queue: the local address when
//    the file is written; nullopt when the folder or the file cannot be
//    written ("Failed to save downloaded data: " line); the remote address for
//    a transport failure, a cancellation or an HTTP status outside 2xx
//    ("error in download, " line; the body of such an answer never touches
//    the disk, and the folder is not even made for it).
//  - console lines never show an address's user info or the values of its
//    secret query items (Services/LogRedaction.h).
// The table of tasks keeps each address's last task, finished or not; it is
// guarded, so any thread may start downloads.
#pragma once

#include "Foundation/URL.h"
#include "Foundation/URLSession.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quillscope {

enum class ForceDownload { No, Yes };

class DownloadManager {
public:
    using Completion = std::function<void(std::optional<Foundation::URL>)>;

    static DownloadManager& shared();

    void download(const Foundation::URL& url, const Foundation::URL& directory, ForceDownload, Completion);

    // The tasks by remote address (absolute text), as they stand now.
    std::map<std::string, std::shared_ptr<Foundation::URLSessionDataTask>> tasks() const;

    static Foundation::URL temporaryDirectory();
    // temporaryDirectory()/downloads
    static Foundation::URL downloadsDirectory();
    // The directory plus the address's last path component; nullopt when
    // that component names no file.
    static std::optional<Foundation::URL> destinationURL(const Foundation::URL& directory, const Foundation::URL& url);

private:
    DownloadManager() = default;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Foundation::URLSessionDataTask>> m_tasks;
};

} // namespace Quillscope
