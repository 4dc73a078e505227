#!/usr/bin/python3
"""The files `telefiler export` writes, read by real parsers: Python's csv module and vobject.

Usage: export_parsers_test.py TELEFILER_BINARY. Exit status 0 passed, 1 failed, 77 skipped (no vobject).
"""
import csv
import io
import os
import struct
import subprocess
import sys
import tempfile

try:
    import vobject
except ImportError:
    print("skipped: the vobject package (Debian's python3-vobject) is not installed for /usr/bin/python3")
    sys.exit(77)

WIDTHS = [("company", 30)] + [("address%d" % i, 25) for i in range(1, 6)] + [
    ("postCode", 9), ("contact", 21), ("telNo", 15), ("faxNo", 15),
    ("lastPhoned", 6), ("phoneBack", 6), ("notes", 63)]

# Cards as the screen stores them: typed text then "_" fill; one with fill followed by blanks;
# quotes, commas, semicolons and backslashes; code page 437 letters.
CARDS = [
    {"company": "Acme, \"Tools\"; Ltd", "contact": "Jo Smith", "address1": "1 High St",
     "address3": "Leeds\\West", "postCode": "LS1 1AA", "telNo": "0113 496 0000",
     "faxNo": "0113 496 0001", "lastPhoned": "01067_", "phoneBack": "__0692",
     "notes": "call back; ask for Jo, not \"Jim\""},
    {"company": "ACME" + "_" * 20 + " " * 6},
    {"company": "Caf\u00e9 \u00a3", "contact": "Zo\u00eb " + "x" * 10},
    # A note of two-octet letters: its line is folded, and never inside a letter.
    {"contact": "Long Note", "notes": "x" + "\u00e9\u00a3" * 31},
]


def record(sequence, card):
    data = struct.pack("<i", sequence)
    for name, width in WIDTHS:
        text = card.get(name, "").encode("cp437")
        data += text + b"_" * (width - len(text))
    assert len(data) == 294
    return data


def exported(card, name):
    return card.get(name, "").rstrip("_")


def shown(card, name):
    value = card.get(name, "") + "_" * (6 - len(card.get(name, "")))
    return "" if value == "______" else "%s/%s/%s" % (value[0:2], value[2:4], value[4:6])


failures = []


def check(what, got, expected):
    if got != expected:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def run(binary, directory, *arguments):
    done = subprocess.run([binary, "-C", directory, "export", *arguments], capture_output=True)
    check("exit status of export %s" % " ".join(arguments), done.returncode, 0)
    return done.stdout


def check_csv(raw, bom):
    check("byte-order mark", raw.startswith(b"\xef\xbb\xbf"), bom)
    text = raw.decode("utf-8-sig")
    check("CRLF line ends", text.count("\r\n"), len(CARDS) + 1)
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    check("header", rows[0], ["Number", "Company", "Contact", "Address 1", "Address 2", "Address 3",
                              "Address 4", "Address 5", "Post Code", "Telephone", "Fax",
                              "Last Phoned", "Phone Back", "Notes"])
    for number, (card, row) in enumerate(zip(CARDS, rows[1:]), 1):
        expected = [str(number), exported(card, "company"), exported(card, "contact")]
        expected += [exported(card, "address%d" % i) for i in range(1, 6)]
        expected += [exported(card, name) for name in ("postCode", "telNo", "faxNo")]
        expected += [shown(card, "lastPhoned"), shown(card, "phoneBack"), exported(card, "notes")]
        check("CSV row %d" % number, row, expected)


def check_vcards(raw, version):
    text = raw.decode("utf-8")
    for line in text.split("\r\n"):
        if len(line.encode("utf-8")) > 75:
            failures.append("vCard %s line longer than 75 octets: %r" % (version, line))
    parsed = list(vobject.readComponents(text))
    check("vCard %s count" % version, len(parsed), len(CARDS))
    for number, (card, vcard) in enumerate(zip(CARDS, parsed), 1):
        what = "vCard %s card %d " % (version, number)
        contents = vcard.contents
        check(what + "VERSION", vcard.version.value, version)
        contact, company = exported(card, "contact"), exported(card, "company")
        check(what + "FN", vcard.fn.value, contact or company)
        check(what + "ORG", vcard.org.value if "org" in contents else None, [company] if company else None)
        if version == "4.0":
            check(what + "KIND", vcard.kind.value if "kind" in contents else None, None if contact else "org")
        # N in both versions: 3.0 requires it, and address books that edit 4.0 cards want it.
        check(what + "N family", vcard.n.value.family if "n" in contents else None, contact)
        lines = [exported(card, "address%d" % i) for i in range(1, 6)]
        while lines and not lines[-1]:
            lines.pop()
        if "adr" in contents:
            check(what + "ADR type", [t.lower() for t in vcard.adr.params.get("TYPE", [])], ["work"])
            check(what + "ADR street", vcard.adr.value.street, "\n".join(lines))
            check(what + "ADR code", vcard.adr.value.code, exported(card, "postCode"))
        else:
            check(what + "address", lines + [exported(card, "postCode")], [""])
        # The voice number is the preferred one: PREF=1 in 4.0, the type pref in 3.0.
        phones = {}
        for tel in contents.get("tel", []):
            types = ",".join(t.lower() for t in tel.params.get("TYPE", []))
            phones[types + "".join(";pref=" + p for p in tel.params.get("PREF", []))] = tel.value
        expected = {}
        if exported(card, "telNo"):
            expected["work,voice;pref=1" if version == "4.0" else "work,voice,pref"] = exported(card, "telNo")
        if exported(card, "faxNo"):
            expected["work,fax"] = exported(card, "faxNo")
        check(what + "TEL", phones, expected)
        check(what + "NOTE", vcard.note.value if "note" in contents else "", exported(card, "notes"))
        for name, field in (("x-telefiler-last-phoned", "lastPhoned"), ("x-telefiler-phone-back", "phoneBack")):
            value = contents[name][0].value if name in contents else ""
            check(what + name, value, shown(card, field))
        check(what + "UID", "uid" in contents, False)


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "tfc1"), "wb") as tfc1:
            for sequence, card in enumerate(CARDS, 1):
                tfc1.write(record(sequence, card))
        check_csv(run(binary, directory), False)
        check_csv(run(binary, directory, "--bom"), True)
        check_vcards(run(binary, directory, "--format", "vcard"), "4.0")
        check_vcards(run(binary, directory, "--format", "vcard3"), "3.0")
    for failure in failures:
        print("FAILED:", failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
