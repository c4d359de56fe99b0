/*
 * Derives a per-folder application id and registers it as a GApplication, so that only one process
 * per data folder stays primary. applicationId hashes the folder's canonical path into one id
 * element. claim registers the application and wires its "activate" signal to the bringForward
 * callback. In a copy that finds the name owned elsewhere, claim activates the remote owner and
 * flushes the session connection so the request is sent. The returned object owns the application
 * for the process's lifetime, and its destructor disconnects the handler.
 */
#include "Host/SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace Desktop {

namespace {

// FNV-1a, 64 bits: the same in every build and process, unlike std::hash.
std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace

std::string SingleInstance::applicationId(const std::string& appId, const std::filesystem::path& dataFolder)
{
    std::error_code error;
    // weakly_canonical accepts a folder that does not exist yet; if either step fails, the path is
    // hashed as given, so a different spelling of the same folder could then give a different id.
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(dataFolder, error), error);
    if (error)
        canonical = dataFolder;
    // "h" plus 16 hex digits plus the terminator is 18 bytes, which fits in 20; the letter keeps
    // the element from starting with a digit, which bus names forbid.
    char element[20];
    std::snprintf(element, sizeof element, "h%016llx", static_cast<unsigned long long>(fnv1a(canonical.string())));
    auto id = appId + "." + element;
    // An appId that cannot start a valid id gives an empty string, which claim takes as "do not
    // claim".
    return g_application_id_is_valid(id.c_str()) ? id : std::string();
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& appId, const std::filesystem::path& dataFolder,
    std::function<void()> bringForward)
{
    auto instance = std::unique_ptr<SingleInstance>(new SingleInstance);
    auto id = applicationId(appId, dataFolder);
    // Without an id the instance stays primary with no application, and the window runs unchecked.
    if (id.empty())
        return instance;
    instance->m_application = adoptGRef(g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    instance->m_bringForward = std::move(bringForward);
    // The handler's data is the raw instance pointer, so the destructor disconnects it before the
    // instance goes away.
    instance->m_activateHandler = g_signal_connect(instance->m_application.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
        auto* owner = static_cast<SingleInstance*>(self);
        if (owner->m_bringForward)
            owner->m_bringForward();
    }), instance.get());

    GError* error = nullptr;
    if (!g_application_register(instance->m_application.get(), nullptr, &error)) {
        // The bus refused the name (not its absence, which GApplication
        // takes as a non-unique run): run without the claim.
        std::fprintf(stderr, "Quillscope: cannot tell whether another copy runs on this data folder (%s); running anyway\n",
            error ? error->message : "unknown error");
        g_clear_error(&error);
        return instance;
    }
    // Remote means another process already owns the name; this copy is not primary and only
    // forwards the activation.
    if (g_application_get_is_remote(instance->m_application.get())) {
        instance->m_primary = false;
        g_application_activate(instance->m_application.get());
        // The request is queued on the connection: out before this copy ends.
        // (GApplication uses the process's shared session connection.)
        if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }
    return instance;
}

SingleInstance::~SingleInstance()
{
    if (m_application && m_activateHandler)
        g_signal_handler_disconnect(m_application.get(), m_activateHandler);
}

} // namespace Desktop
