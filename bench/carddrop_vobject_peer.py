#!/usr/bin/python3
# The peer of Carddrop's benchmark: the same export (names and addresses to a Latin-1 CSV file)
# written on python3-vobject. Usage: carddrop_vobject_peer.py IN.vcf OUT.csv
import csv, sys, vobject

def value(card, key, index):
    n = card.contents.get(key)
    part = getattr(n[0].value, index, "") if n else ""
    return part.strip() or None

with open(sys.argv[1], encoding="utf-8") as src, open(sys.argv[2], "w", encoding="latin-1",
                                                        errors="replace", newline="") as out:
    w = csv.writer(out, lineterminator="\n")
    w.writerow(["Name", "E-mail Address"])
    for card in vobject.readComponents(src):
        first, last = value(card, "n", "given"), value(card, "n", "family")
        org = card.org.value[0] if "org" in card.contents else None
        company = "x-abshowas" in card.contents and card.x_abshowas.value.upper() == "COMPANY"
        name = org if company else " ".join(p for p in (first, last) if p)
        for email in card.contents.get("email", []):
            w.writerow([name or "", email.value])
