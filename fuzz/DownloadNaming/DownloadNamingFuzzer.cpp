// The download manager's file naming: the file a download of an address is
// written to, in the downloads directory.
//
// Input: the address. Besides crashes it checks that a name is given only
// when it stays inside the directory: one path component, never "." or "..",
// whatever the address percent-encodes.
#include "Foundation/Check.h"
#include "Foundation/URL.h"
#include "Services/DownloadManager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto directory = Foundation::URL::fileURLWithPath("/tmp/quillscope-fuzz/downloads");
    auto url = Foundation::URL::withString(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!url)
        return 0;
    auto destination = Quillscope::DownloadManager::destinationURL(directory, *url);
    if (!destination)
        return 0;
    std::filesystem::path file = destination->path();
    QS_CHECK(file.parent_path() == directory.path(), "a download named outside its directory");
    auto name = file.filename().string();
    QS_CHECK(!name.empty() && name != "." && name != "..", "a download without a file name");
    return 0;
}
