#!/usr/bin/python3
"""Opens the measurements CSV as a user's script would, with Python's csv module, and checks
that every cell of its three tables (totals, measurements, days) comes back exactly: names and
notes holding quotes, either separator, line breaks of each kind, tabs, Cyrillic.
Usage: check_csv.py <csv_sample executable>"""

import csv
import os
import subprocess
import sys
import tempfile

NAMES = ["Опыт 1", 'Проба "А"', "a;b", "a,b", "две\r\nстроки", "lf\nonly", "cr\ronly",
         "tab\there", " пробелы ", '"', '""', "'", "=1+1", ""]

TOTALS_HEADER = ["Процедура", "Измерений", "Всего", "Всего, с", "Среднее", "Среднее, с",
                 "Кратчайшее", "Кратчайшее, с", "Самое долгое", "Самое долгое, с"]
MEASUREMENTS_HEADER = ["Процедура", "Начало", "Конец", "Длительность", "Длительность, с", "Заметка"]
DAYS_HEADER = ["День", "Измерений", "Всего", "Всего, с"]


def hms(seconds):
    return f"{seconds // 3600}:{seconds % 3600 // 60:02}:{seconds % 60:02}"


def expected_rows():
    durations = [k * 90061 + 59 for k in range(len(NAMES))]
    totals = [[name, "1"] + [hms(s), str(s)] * 4 for name, s in zip(NAMES, durations)]
    # Each measurement's note is its name again.
    measurements = [[name, "01.05.2024 8:00:00", "02.05.2024 9:00:00", hms(s), str(s), name]
                    for name, s in zip(NAMES, durations)]
    measurements.append([NAMES[0], "03.05.2024 8:00:00", "", "", "", ""])
    # Every finished one began on the first of May; the running one is not counted.
    days = [["01.05.2024", str(len(NAMES)), hms(sum(durations)), str(sum(durations))]]
    return [TOTALS_HEADER] + totals + [[]] + [MEASUREMENTS_HEADER] + measurements + [[]] + [DAYS_HEADER] + days


def check(tool, directory, separator):
    path = os.path.join(directory, "export.csv")
    subprocess.run([tool, path, separator, *NAMES], check=True)
    with open(path, "rb") as raw:
        assert raw.read(3) == b"\xef\xbb\xbf", "the file does not start with a byte-order mark"
    with open(path, newline="", encoding="utf-8-sig") as text:
        rows = list(csv.reader(text, delimiter=separator, strict=True))
    expected = expected_rows()
    for number, (got, wanted) in enumerate(zip(rows, expected), start=1):
        assert got == wanted, f"separator {separator!r}, row {number}: {got!r}, expected {wanted!r}"
    assert len(rows) == len(expected), f"separator {separator!r}: {len(rows)} rows, expected {len(expected)}"


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        for separator in (";", ","):
            check(tool, directory, separator)
    print(f"{len(NAMES)} names and their day read back through csv with ';' and ','")


if __name__ == "__main__":
    main()
