// One person record of the address book as the export sees it: the names, the organization,
// the person flags and the e-mail addresses in stored order. A value that the book does not hold
// is absent (nullopt), which is not the same as an empty text.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace carddrop {

// The bits of the person flags, as the desktop's address book numbers them.
enum PersonFlags : int {
    kABShowAsPerson = 0,
    kABShowAsCompany = 1,
    kABShowAsMask = 7,
    kABDefaultNameOrdering = 0,
    kABLastNameFirst = 16,
    kABFirstNameFirst = 32,
    kABNameOrderingMask = 0x38,
};

// What the book answers for its default name ordering. A book that does not answer is read as
// first name first.
struct NameOrdering {
    bool answered = true;
    int defaultOrdering = kABFirstNameFirst; // kABLastNameFirst or kABFirstNameFirst
};

class Person {
public:
    Person() = default;

    const std::optional<QString>& firstName() const { return m_firstName; }
    const std::optional<QString>& lastName() const { return m_lastName; }
    const std::optional<QString>& companyName() const { return m_organization; }
    int flags() const { return m_flags; }
    bool isCompany() const { return (m_flags & kABShowAsCompany) != 0; }
    // The e-mail multi-value's values in stored order; the labels are not kept.
    const QStringList& allValues() const { return m_emails; }

    // The person's name as the book shows it: first and last name in the record's own ordering
    // or the book's default, one blank between them; absent when both names are.
    std::optional<QString> fullName(const NameOrdering& book) const;

    void setFirstName(std::optional<QString> v) { m_firstName = std::move(v); }
    void setLastName(std::optional<QString> v) { m_lastName = std::move(v); }
    void setCompanyName(std::optional<QString> v) { m_organization = std::move(v); }
    void setFlags(int flags) { m_flags = flags; }
    void setEmails(QStringList emails) { m_emails = std::move(emails); }
    void addEmail(const QString& email) { m_emails.append(email); }

    bool operator==(const Person&) const = default;

private:
    std::optional<QString> m_firstName;
    std::optional<QString> m_lastName;
    std::optional<QString> m_organization;
    int m_flags = 0;
    QStringList m_emails;
};

} // namespace carddrop
