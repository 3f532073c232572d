// Fills the address books of a private evolution-data-server for the integration test: the
// built-in "Personal" book and a second local book, through libebook as a desktop program would.
// Usage: carddrop_eds_seed
#include <libebook/libebook.h>

#include <cstdio>

namespace {

bool fail(const char* what, GError* error) {
    std::fprintf(stderr, "carddrop_eds_seed: %s: %s\n", what, error ? error->message : "failed");
    g_clear_error(&error);
    return false;
}

bool addContacts(ESource* source, const char* const* cards) {
    GError* error = nullptr;
    // The address book factory learns of a new source from the registry in its own time: a
    // book it does not know yet is asked for again, for up to a minute on a loaded machine.
    EClient* client = nullptr;
    for (int attempt = 0; attempt < 600; ++attempt) {
        client = e_book_client_connect_sync(source, guint32(-1), nullptr, &error);
        if (client || attempt == 599)
            break;
        g_clear_error(&error);
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(100000);
    }
    if (!client)
        return fail("connect", error);
    for (const char* const* card = cards; *card; ++card) {
        EContact* contact = e_contact_new_from_vcard(*card);
        gchar* uid = nullptr;
        if (!e_book_client_add_contact_sync(E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, &uid,
                                            nullptr, &error)) {
            g_object_unref(contact);
            g_object_unref(client);
            return fail("add contact", error);
        }
        g_free(uid);
        g_object_unref(contact);
    }
    g_object_unref(client);
    return true;
}

} // namespace

int main() {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry)
        return fail("registry", error) ? 0 : 1;

    static const char* const personal[] = {
        "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane;;;\nFN:Jane Doe\nEMAIL;TYPE=WORK:jane@work.example\n"
        "EMAIL;TYPE=HOME:jane@home.example\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nN:Garçon\\, Jr.;François;;;\nFN:François Garçon\\, Jr.\n"
        "EMAIL:francois@example.fr\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\nORG:Acme Widgets;Sales\nEMAIL:sales@acme.example\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nN:Nomail;Ned;;;\nFN:Ned Nomail\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Friends\nX-EVOLUTION-LIST:TRUE\nEMAIL:jane@home.example\nEND:VCARD",
        nullptr};
    ESource* builtin = e_source_registry_ref_builtin_address_book(registry);
    const bool ok = builtin && addContacts(builtin, personal);
    if (builtin)
        g_object_unref(builtin);
    if (!ok)
        return 1;

    // A second book, created as Evolution creates a local one.
    ESource* work = e_source_new(nullptr, nullptr, &error);
    if (!work)
        return fail("new source", error) ? 0 : 1;
    e_source_set_display_name(work, "Work");
    e_source_set_parent(work, "local-stub");
    e_source_backend_set_backend_name(
        E_SOURCE_BACKEND(e_source_get_extension(work, E_SOURCE_EXTENSION_ADDRESS_BOOK)), "local");
    GList* list = g_list_append(nullptr, work);
    if (!e_source_registry_create_sources_sync(registry, list, nullptr, &error))
        return fail("create source", error) ? 0 : 1;
    g_list_free(list);
    // The registry announces the new source asynchronously; wait until it is known.
    ESource* created = nullptr;
    for (int i = 0; i < 200 && !created; ++i) {
        created = e_source_registry_ref_source(registry, e_source_get_uid(work));
        if (!created)
            g_main_context_iteration(nullptr, FALSE), g_usleep(50000);
    }
    if (!created)
        return fail("wait for the new book", nullptr) ? 0 : 1;
    static const char* const workCards[] = {
        "BEGIN:VCARD\nVERSION:3.0\nN:Roe;Richard;;;\nFN:Richard Roe\nEMAIL:rr@work.example\nEND:VCARD",
        nullptr};
    const bool workOk = addContacts(created, workCards);
    g_object_unref(created);
    g_object_unref(work);
    g_object_unref(registry);
    return workOk ? 0 : 1;
}
