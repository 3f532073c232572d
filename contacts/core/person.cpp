/*
 * Joins a person's first and last names; with only one present, that one is returned alone.
 */
#include "contacts/core/person.h"

namespace carddrop {

std::optional<QString> Person::fullName(const NameOrdering& book) const {
    if (!m_firstName)
        return m_lastName;
    if (!m_lastName)
        return m_firstName;
    int ordering = kABFirstNameFirst;
    // Unless book.answered is set, the person's flags are ignored and the name is first name
    // first.
    if (book.answered) {
        ordering = m_flags & kABNameOrderingMask;
        if (ordering == kABDefaultNameOrdering)
            ordering = book.defaultOrdering;
    }
    if (ordering == kABLastNameFirst)
        return *m_lastName + QLatin1Char(' ') + *m_firstName;
    return *m_firstName + QLatin1Char(' ') + *m_lastName;
}

} // namespace carddrop
