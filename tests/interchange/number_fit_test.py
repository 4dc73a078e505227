#!/usr/bin/python3
"""Numbers too long for the card's field, imported by `telefiler import` and read back from its
CSV export: each number held must dial what the file's number dials, as Google's phonenumbers
reads both (country, national number, its leading zero, extension); one that no form could fit is
refused, never held cut or with its extension lost.

Usage: number_fit_test.py TELEFILER_BINARY. Exit status 0 passed, 1 failed, 77 skipped (no phonenumbers).
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

try:
    import phonenumbers
except ImportError:
    print("skipped: the phonenumbers package (Debian's python3-phonenumbers) is not installed for /usr/bin/python3")
    sys.exit(77)

FIELD = 15

# Real-looking numbers as people type them, each with the region a national number is read in.
NUMBERS = [
    ("+44 (0)113 496 0000", "GB"), ("+44 (0) 20 7946 0000", "GB"), ("+44 113 496 0000", "GB"),
    ("0113 496 0000", "GB"), ("(0113) 496-0000", "GB"), ("+1 (212) 555-0100", "US"),
    ("(212) 555.0100", "US"), ("+33 (0)1 23 45 67 89", "FR"), ("01 23 45 67 89", "FR"),
    ("+49 (0)30 901820-0", "DE"), ("+39 (0)6 1234 5678", "IT"), ("+39 (0)2 1234 5678", "IT"),
    ("+353 (0)1 234 5678", "IE"), ("+31 (0)20 123 4567", "NL"), ("+41 (0)44 123 45 67", "CH"),
    ("+61 (0)2 9876 5432", "AU"), ("+242 (0)6 123 4567", "CG"),
]
EXTENSIONS = ["", " ext 2", " ext. 25", " extension 7", " x12", " X 3", ", ext 4"]


def vcard(index, tel):
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:n%d\r\nTEL;TYPE=work:%s\r\nEND:VCARD\r\n" % (index, tel)


def uri_vcard(index, tel):
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:n%d\r\nTEL;VALUE=uri;TYPE=work:%s\r\nEND:VCARD\r\n" % (index, tel)


def cases():
    """Each as (written as phonenumbers reads it, region, vCard maker, the TEL's value)."""
    out = []
    for number, region in NUMBERS:
        for extension in EXTENSIONS:
            out.append((number + extension, region, vcard, number + extension))
        # The same number as a tel: URI, its separators dashes, with and without an extension.
        uri = "tel:" + number.replace("(0)", "").replace(" ", "-").replace("(", "").replace(")", "")
        uri = uri.replace("--", "-")
        out.append((uri[4:], region, uri_vcard, uri))
        out.append((uri[4:] + " ext. 9", region, uri_vcard, uri + ";ext=9"))
    return out


def dialled(text, region):
    n = phonenumbers.parse(text, region)
    return (n.country_code, n.national_number, bool(n.italian_leading_zero), n.extension or "")


def main():
    binary = os.path.abspath(sys.argv[1])
    all_cases = cases()
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "numbers.vcf")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("".join(make(k, tel) for k, (_, _, make, tel) in enumerate(all_cases)))
        imported = subprocess.run([binary, "import", "--skip-bad", "numbers.vcf"], cwd=directory,
                                  capture_output=True, text=True)
        if imported.returncode != 0:
            print("import failed:", imported.stderr)
            return 1
        exported = subprocess.run([binary, "export", "--format", "csv"], cwd=directory,
                                  capture_output=True, text=True, check=True)
    held = {row["Contact"]: row["Telephone"] for row in csv.DictReader(io.StringIO(exported.stdout))}
    for k, (written, region, _, tel) in enumerate(all_cases):
        want = dialled(written, region)
        number = held.get("n%d" % k)
        if number is None:
            # Refused: only when the number as written is too long and so is its shortest form,
            # E.164 with its extension, for a number given with its country code.
            international = phonenumbers.format_number(phonenumbers.parse(written, region),
                                                       phonenumbers.PhoneNumberFormat.E164)
            shortest = international + (" x" + want[3] if want[3] else "")
            if len(tel) <= FIELD or (written.startswith("+") and len(shortest) <= FIELD):
                failures.append("%s refused, though %s fits" % (tel, shortest))
            continue
        if len(number) > FIELD:
            failures.append("%s held as %s, longer than the field" % (tel, number))
        elif dialled(number, region) != want:
            failures.append("%s held as %s, which dials %s, not %s" % (tel, number, dialled(number, region), want))
        elif len(tel) <= FIELD and number != tel:
            failures.append("%s fits, yet is held as %s" % (tel, number))
    for failure in failures:
        print("FAIL:", failure)
    print("%d numbers, %d held, %d failures" % (len(all_cases), len(held), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
