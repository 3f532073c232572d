// The alert every Quillo window shows when it refuses input: a title, a message and the single
// button "Close", as a sheet of the window. The cores answer one; the windows show it.
#pragma once

#include <QString>
#include <optional>

namespace quillo {

struct Alert {
    QString title;
    QString message;
    static inline const char* const button = "Close";
    bool operator==(const Alert&) const = default;
};

// What a window shows after an action: an alert, and for some refusals a beep.
struct ActionResult {
    std::optional<Alert> alert;
    bool beep = false;
};

// The alert texts the loan window and the calculators share.
namespace alerts {
inline const char* const oops = "Oops!";
inline const char* const unsolvableTitle = "Unsolvable Values";
inline const char* const unsolvableMessage =
    "You may be trying to solve for a value which cannot be solved. See the help documentation.";
} // namespace alerts

} // namespace quillo
