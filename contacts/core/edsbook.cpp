// The desktop's address books through libebook: the carddrop_eds module. The GLib headers come
// first: they use names ("signals") that Qt defines as macros.
#include <libebook/libebook.h>

#include "contacts/core/sources.h"
#include "contacts/core/vcardreader.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace carddrop {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("carddrop::Sources", text);
}

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() { g_clear_error(&error); }
    QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

QString failure(const GErrorHolder& e, bool timedOut, int timeoutMs) {
    if (timedOut)
        return tr("The address book service did not answer in time (%1 ms).").arg(timeoutMs);
    return e.message();
}

// The read itself, on a thread of its own. Connecting to the registry does not give up when
// its cancellable is cancelled (a bus that takes the connection and never answers keeps it
// waiting), so the caller waits for this thread only as long as it allows.
struct DesktopRead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool timedOut = false;
    LoadResult result;
    GCancellable* cancellable = g_cancellable_new();
    ~DesktopRead() { g_object_unref(cancellable); }

    bool fired() {
        std::lock_guard lock(mutex);
        return timedOut;
    }
};

LoadResult readDesktopBooks(DesktopRead& read, int timeoutMs) {
    LoadResult result;
    GCancellable* cancellable = read.cancellable;
    DesktopRead& watchdog = read;

    GErrorHolder registryError;
    ESourceRegistry* registry = e_source_registry_new_sync(cancellable, &registryError.error);
    if (!registry) {
        result.error = tr("The desktop’s address books cannot be read: %1")
                           .arg(failure(registryError, watchdog.fired(), timeoutMs));
        return result;
    }

    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    // A stable order, so two exports of the same books give the same file.
    std::vector<ESource*> books;
    for (GList* l = sources; l; l = l->next)
        books.push_back(E_SOURCE(l->data));
    std::stable_sort(books.begin(), books.end(), [](ESource* a, ESource* b) {
        const gchar* na = e_source_get_display_name(a);
        const gchar* nb = e_source_get_display_name(b);
        return g_strcmp0(na, nb) < 0;
    });

    gchar* everything = nullptr;
    {
        EBookQuery* query = e_book_query_any_field_contains("");
        everything = e_book_query_to_string(query);
        e_book_query_unref(query);
    }

    bool stopped = false;
    for (ESource* source : books) {
        const QString name = QString::fromUtf8(e_source_get_display_name(source));
        GErrorHolder connectError;
        // A remote book gets a few seconds to come online so its contacts are fresh; a local
        // one is read at once (-1: no wait), as waiting would only wait out the network state.
        auto* backend =
            static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK));
        const bool local = g_strcmp0(e_source_backend_get_backend_name(backend), "local") == 0;
        EClient* client =
            e_book_client_connect_sync(source, local ? guint32(-1) : 5u, cancellable, &connectError.error);
        if (!client) {
            if (watchdog.fired()) {
                stopped = true;
                break;
            }
            result.warnings.append(
                tr("The address book “%1” was left out: %2").arg(name, connectError.message()));
            continue;
        }
        GSList* contacts = nullptr;
        GErrorHolder readError;
        if (!e_book_client_get_contacts_sync(E_BOOK_CLIENT(client), everything, &contacts, cancellable,
                                             &readError.error)) {
            g_object_unref(client);
            if (watchdog.fired()) {
                stopped = true;
                break;
            }
            result.warnings.append(
                tr("The address book “%1” was left out: %2").arg(name, readError.message()));
            continue;
        }
        // Each contact goes through the same reader as vCard files, so both sources map cards
        // to people in one way.
        for (GSList* c = contacts; c; c = c->next) {
            gchar* text = e_vcard_to_string(E_VCARD(c->data), EVC_FORMAT_VCARD_30);
            for (const VCard& card : readVCards(QByteArray(text))) {
                if (isPersonCard(card))
                    result.people.push_back(personFromVCard(card));
            }
            g_free(text);
        }
        g_slist_free_full(contacts, g_object_unref);
        g_object_unref(client);
    }
    g_free(everything);
    g_list_free_full(sources, g_object_unref);
    g_object_unref(registry);

    if (stopped) {
        result.people.clear();
        result.error = tr("The desktop’s address books cannot be read: %1").arg(failure({}, true, timeoutMs));
        return result;
    }
    result.ok = true;
    return result;
}

LoadResult readDesktopAddressBooks(int timeoutMs) {
    auto read = std::make_shared<DesktopRead>();
    std::thread([read, timeoutMs] {
        LoadResult result = readDesktopBooks(*read, timeoutMs);
        std::lock_guard lock(read->mutex);
        read->result = std::move(result);
        read->finished = true;
        read->done.notify_all();
    }).detach();
    std::unique_lock lock(read->mutex);
    if (!read->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return read->finished; })) {
        // Whatever the thread still finds is dropped; it ends when the bus goes away.
        read->timedOut = true;
        g_cancellable_cancel(read->cancellable);
        LoadResult late;
        late.error = tr("The desktop’s address books cannot be read: %1").arg(failure({}, true, timeoutMs));
        return late;
    }
    return std::move(read->result);
}

// The reader is this code, in the program (its carddrop_eds module, loaded on the first read) or
// in a test that links it.
[[maybe_unused]] const bool readerGiven = [] {
    setDesktopBooksReader(readDesktopAddressBooks);
    return true;
}();

} // namespace

} // namespace carddrop
