// Fields of comma- and tab-separated text, quoted as RFC 4180 says: a value holding the
// delimiter, a double quote or a line break is put in double quotes with each double quote
// doubled, so a reader finds every line and column where they are; any other value is written as
// it stands, so simple files read as they always did.
#pragma once

#include <QString>

namespace platform {

QString delimitedField(const QString& value, QChar delimiter);

} // namespace platform
