#!/usr/bin/python3
"""`telefiler who` and a number `find`, through the binary, against Google's phonenumbers: in each
region, every card whose telephone dials the number of the query by phonenumbers' verdict (an
EXACT_MATCH or NSN_MATCH of the two parsed in the region; a SHORT_NSN_MATCH is another number) is
found by `who --region CC`, and no other; `find` finds them too. The home region taken from
TELEFILER_REGION and from the locale's LC_TELEPHONE answers as --region does, and with no region
only the same digits are one number.

Usage: same_number_test.py TELEFILER_BINARY. Exit status 0 passed, 1 failed, 77 skipped (no phonenumbers).
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

try:
    import phonenumbers
    from phonenumbers import PhoneNumberFormat, PhoneNumberType
except ImportError:
    print("skipped: the phonenumbers package (Debian's python3-phonenumbers) is not installed for /usr/bin/python3")
    sys.exit(77)

REGIONS = ["GB", "DE", "FR", "IT", "NL", "US", "AU", "CH", "IE", "ES", "BE", "AT", "JP", "BR", "RU", "NZ"]
# Numbers people quote, beside each region's example numbers.
QUOTED = {"GB": ["0113 496 0000", "020 7946 0958"], "IT": ["06 1234 5678"], "US": ["(212) 555-0100"]}
SAME = (phonenumbers.MatchType.EXACT_MATCH, phonenumbers.MatchType.NSN_MATCH)


def national_forms(region):
    """The national numbers the region's forms are made from."""
    numbers = [phonenumbers.parse(text, region) for text in QUOTED.get(region, [])]
    for kind in (PhoneNumberType.FIXED_LINE, PhoneNumberType.MOBILE):
        example = phonenumbers.example_number_for_type(region, kind)
        if example is not None:
            numbers.append(example)
    return numbers


def forms(region):
    """Each number as people write it, and numbers near it that are other numbers."""
    code = phonenumbers.country_code_for_region(region)
    metadata = phonenumbers.PhoneMetadata.metadata_for_region(region)
    idd = (metadata.preferred_international_prefix or metadata.international_prefix).replace("~", "")
    out = []
    for number in national_forms(region):
        nsn = phonenumbers.national_significant_number(number)
        national = phonenumbers.format_number(number, PhoneNumberFormat.NATIONAL)
        out += [national, national.replace(" ", ""), phonenumbers.format_number(number, PhoneNumberFormat.E164),
                phonenumbers.format_number(number, PhoneNumberFormat.INTERNATIONAL), nsn]
        if idd.isdigit():  # a prefix that is a pattern of several is given as its first
            out.append(idd + str(code) + nsn)
        if metadata.national_prefix and national.startswith(metadata.national_prefix):
            out.append("+%d (0)%s" % (code, national[len(metadata.national_prefix):]))
        out += ["+%d%s%d" % (code, nsn[:-1], (int(nsn[-1]) + 1) % 10),  # the last digit another
                "+%d%s" % (code, nsn[1:]),                               # a shorter national number
                "+%d%s" % (33 if code != 33 else 44, nsn),               # another country
                national + " x12", "+%d %s ext. 12" % (code, nsn)]
    return list(dict.fromkeys(out))


def same(a, b, region):
    try:
        return phonenumbers.is_number_match(phonenumbers.parse(a, region), phonenumbers.parse(b, region)) in SAME
    except phonenumbers.NumberParseException:
        return False


def run(binary, directory, args, env=None):
    result = subprocess.run([binary] + args, cwd=directory, capture_output=True, text=True, env=env)
    if result.returncode not in (0, 1):
        raise RuntimeError("%s ended with %d: %s" % (args, result.returncode, result.stderr))
    return {int(line.split("\t")[0]) for line in result.stdout.splitlines()}


def cards_of(binary, directory, numbers):
    """Imports a card for each number; gives each card's number and telephone as the card holds it."""
    path = os.path.join(directory, "numbers.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["Company", "Telephone"])
        for k, number in enumerate(numbers):
            writer.writerow(["card %d" % k, number])
    subprocess.run([binary, "import", "--skip-bad", "numbers.csv"], cwd=directory, capture_output=True, check=True)
    exported = subprocess.run([binary, "export"], cwd=directory, capture_output=True, text=True, check=True)
    return {int(row["Number"]): row["Telephone"] for row in csv.DictReader(io.StringIO(exported.stdout))}


def environment(**changes):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "TELEFILER_REGION")}
    env.update(changes)
    return env


def check_region(binary, region, failures):
    code = str(phonenumbers.country_code_for_region(region))
    numbers = forms(region)
    pairs = 0
    with tempfile.TemporaryDirectory() as directory:
        held = cards_of(binary, directory, numbers)
        plain = environment(LC_ALL="C")
        for query in numbers:
            want = {n for n, tel in held.items() if same(query, tel, region)}
            found = run(binary, directory, ["who", "--region", code, query], plain)
            pairs += len(held)
            if found != want:
                failures.append("%s: who %r found %s; phonenumbers: %s (%s)" % (
                    region, query, sorted(found), sorted(want), {n: held[n] for n in found ^ want}))
            found_by_find = run(binary, directory, ["find", "--region", code, query], plain)
            if not want <= found_by_find:
                failures.append("%s: find %r missed %s" % (region, query, {n: held[n] for n in want - found_by_find}))
    return pairs


def check_home_regions(binary, failures):
    """TELEFILER_REGION and LC_TELEPHONE name the home region as --region does; with none, the digits."""
    numbers = ["0113 496 0000", "+441134960000", "01134960000", "+44 (0)113 496 0000"]
    queries = ["+44 113 496 0000", "0113 496 0000", "00441134960000"]
    with tempfile.TemporaryDirectory() as directory:
        held = cards_of(binary, directory, numbers)
        locales = os.path.join(directory, "locales")
        os.mkdir(locales)
        subprocess.run(["localedef", "-i", "en_GB", "-f", "UTF-8", os.path.join(locales, "en_GB.UTF-8")],
                       capture_output=True, check=True)
        homes = {"--region": environment(LC_ALL="C"), "TELEFILER_REGION": environment(TELEFILER_REGION="44"),
                 "LC_TELEPHONE": environment(LOCPATH=locales, LC_TELEPHONE="en_GB.UTF-8")}
        for query in queries:
            want = {n for n, tel in held.items() if same(query, tel, "GB")}
            for home, env in homes.items():
                args = ["who"] + (["--region", "44"] if home == "--region" else []) + [query]
                found = run(binary, directory, args, env)
                if found != want:
                    failures.append("home from %s: who %r found %s, not %s" % (home, query, sorted(found), sorted(want)))
            # No home region: a number without its country code is only the same digits.
            digits = "".join(c for c in query if c.isdigit())
            want = {n for n, tel in held.items()
                    if not query.startswith("+") and not tel.startswith("+") and
                    "".join(c for c in tel if c.isdigit()) == digits}
            if query.startswith("+"):
                want = {n for n, tel in held.items() if tel.startswith("+") and same(query, tel, None)}
            found = run(binary, directory, ["who", query], environment(LC_ALL="C"))
            if found != want:
                failures.append("no home region: who %r found %s, not %s" % (query, sorted(found), sorted(want)))


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    pairs = sum(check_region(binary, region, failures) for region in REGIONS)
    check_home_regions(binary, failures)
    for failure in failures:
        print("FAIL:", failure)
    print("%d regions, %d number pairs, %d failures" % (len(REGIONS), pairs, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
