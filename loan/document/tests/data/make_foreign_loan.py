#!/usr/bin/env python3
"""Writes foreign_loan.plist: a loan document as the desktop's keyed archiver lays it out
(binary property list, numbers and strings as plain entries of $objects, dates as NSCalendarDate
objects, an NSImage logo this program does not read, booleans as NSNumber, two amounts as
NSDecimalNumber objects in either byte order of their mantissa), with two schedule
rows of which the second carries an extra payment and the first a skip mark, and a record that
lacks the later keys (an older file)."""
import plistlib
from plistlib import UID

objects = ["$null"]


def add(obj):
    objects.append(obj)
    return UID(len(objects) - 1)


classes = {}


def cls(name, chain):
    if name not in classes:
        classes[name] = add({"$classname": name, "$classes": chain})
    return classes[name]


def date(seconds_since_2001):
    return add({"$class": cls("NSCalendarDate", ["NSCalendarDate", "NSDate", "NSObject"]),
                "NS.time": float(seconds_since_2001)})


def decimal(mantissa, exponent, negative, big_endian):
    words = []
    while mantissa:
        words.append(mantissa & 0xFFFF)
        mantissa >>= 16
    data = b"".join(w.to_bytes(2, "big" if big_endian else "little") for w in words)
    return add({"$class": cls("NSDecimalNumber", ["NSDecimalNumber", "NSNumber", "NSValue", "NSObject"]),
                "NS.exponent": exponent, "NS.length": len(words), "NS.negative": negative,
                "NS.compact": True, "NS.mantissa.bo": 0 if big_endian else 1,
                "NS.mantissa": data.ljust(16, b"\0")})


# 2024-02-01 00:00 in New York is 2024-02-01 05:00 GMT.
start = 728456400.0


def row(n, when, extra, skip):
    d = {"$class": None}
    d["payment"] = add(float(n))
    d["monthYear"] = date(when)
    for key in ("balance", "startBalance", "principal", "interest", "appreciation", "equity",
                "totalPrincipal", "totalInterest", "paymentPI"):
        d[key] = add(1.0)
    d["extra"] = add(float(extra))
    d["skipPayment"] = add(skip)
    d["$class"] = cls("AmortItem", ["AmortItem", "NSObject"])
    return add(d)


top_items = {"$class": None, "NS.objects": []}
items_uid = add(top_items)
top_items["NS.objects"] = [row(1, start, 0, True), row(2, start + 29 * 86400, 250, False)]
top_items["$class"] = cls("NSMutableArray", ["NSMutableArray", "NSArray", "NSObject"])

solver = {"$class": None}
solver_uid = add(solver)
for key, value in [("principal", 100000.0), ("period", 25.0), ("paymentsPerYear", 12.0),
                   ("payment", 644.3014014855), ("interestRate", 6.0), ("tpyic", 12.0),
                   ("g_p", 100000.0), ("g_pmt", 644.3014014855), ("g_ir", 6.0), ("g_n", 25.0),
                   ("g_ppy", 12.0), ("g_tpyic", 12.0), ("g_irpp", 0.5), ("g_ear", 6.167781186),
                   ("g_payment", 12.5), ("g_rowPI", 223)]:
    solver[key] = add(value)
solver["history"] = add("Solving for Payments:\n\n")
solver["ld_Lender"] = add("First Bank")
solver["appreciationPM"] = add("Per Year")
solver["startDate"] = date(start)
solver["reportImage"] = add({"$class": cls("NSImage", ["NSImage", "NSObject"]), "NSColor": UID(0)})
solver["isBalloon"] = add(False)
# 1234.5 and -98765432.1 (a mantissa of two 16-bit words).
solver["deposit"] = decimal(12345, -1, False, False)
solver["loanCosts"] = decimal(987654321, -1, True, True)
solver["$class"] = cls("SolverFields", ["SolverFields", "NSObject"])
solvers = add({"$class": classes["NSMutableArray"], "NS.objects": [solver_uid]})

archive = {"$archiver": "NSKeyedArchiver", "$version": 100000,
           "$top": {"Items": items_uid, "Solver": solvers}, "$objects": objects}
with open("foreign_loan.plist", "wb") as f:
    plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
