#!/usr/bin/python3
"""Opens workbooks in a real spreadsheet program (headless LibreOffice), recalculates them and prints
every non-empty cell.

stdin:  [{"file": "/abs/path.xlsx", "set": [["Sheet", "J2", "I"], ...]}, ...]
stdout: [{"file": ..., "sheets": {"Sheet": {"A1": value, ...}, ...}}, ...]   (in job order)

A "set" value that parses as a number is written as a number, anything else as text. Formula results
that are errors come back as the text LibreOffice shows for them (for example "#VALUE!" or "Err:502").
One LibreOffice runs for the whole job list, with its own profile folder and pipe name, so parallel runs
never meet; it is always ended before the script exits.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

import uno  # Debian's python3-uno; run with /usr/bin/python3
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

START_TIMEOUT = 90.0

# com.sun.star.sheet.CellFlags and FormulaResult
CF_VALUE, CF_DATETIME, CF_STRING, CF_FORMULA = 1, 2, 4, 16
FR_ERROR = 4


def fail(message):
    sys.stderr.write("xlsx_values: " + message + "\n")
    sys.exit(1)


def col_letters(index):
    out = ""
    index += 1
    while index > 0:
        index, rem = divmod(index - 1, 26)
        out = chr(65 + rem) + out
    return out


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def as_number(text):
    if not isinstance(text, str):
        return float(text) if isinstance(text, (int, float)) and not isinstance(text, bool) else None
    try:
        value = float(text.strip())
    except ValueError:
        return None
    if "_" in text or text.strip().lower().lstrip("+-") in ("nan", "inf", "infinity"):
        return None
    return value


def plain(value):
    if isinstance(value, float) and value.is_integer() and abs(value) < 2 ** 53:
        return int(value)
    return value


class Office:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="xlsx_values_profile_")
        self.pipe = "xlsx_values_" + uuid.uuid4().hex
        args = [
            "soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
            "--nolockcheck", "--nofirststartwizard",
            "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe,
        ]
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.desktop = None

    def connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                ctx = resolver.resolve(url)
                break
            except NoConnectException:
                if self.proc.poll() is not None:
                    raise RuntimeError("LibreOffice ended before accepting a connection (code %s)" % self.proc.returncode)
                if time.monotonic() > deadline:
                    raise RuntimeError("LibreOffice did not accept a connection within %d s" % START_TIMEOUT)
                time.sleep(0.25)
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

    def close(self):
        try:
            if self.desktop is not None:
                self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        shutil.rmtree(self.profile, ignore_errors=True)


def read_sheet(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    last_col = cursor.getRangeAddress().EndColumn
    last_row = cursor.getRangeAddress().EndRow
    area = sheet.getCellRangeByPosition(0, 0, last_col, last_row)
    data = area.getDataArray()
    formulas = area.getFormulaArray()
    errors = set()
    ranges = area.queryFormulaCells(FR_ERROR)
    for addr in ranges.getRangeAddresses():
        for r in range(addr.StartRow, addr.EndRow + 1):
            for c in range(addr.StartColumn, addr.EndColumn + 1):
                errors.add((r, c))
    cells = {}
    for r, row in enumerate(data):
        for c, value in enumerate(row):
            if formulas[r][c] == "" and value == "":
                continue
            if (r, c) in errors:
                value = sheet.getCellByPosition(c, r).getString()
            cells[col_letters(c) + str(r + 1)] = plain(value)
    return cells


def run_job(desktop, job):
    path = job["file"]
    if not os.path.isfile(path):
        raise RuntimeError("no such file: %s" % path)
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
    if doc is None:
        raise RuntimeError("LibreOffice could not open %s" % path)
    try:
        sheets = doc.getSheets()
        for edit in job.get("set", []):
            name, ref, value = edit
            if not sheets.hasByName(name):
                raise RuntimeError("%s: no sheet named %r" % (path, name))
            cell = sheets.getByName(name).getCellRangeByName(ref)
            number = as_number(value)
            if number is not None:
                cell.setValue(number)
            else:
                cell.setString(str(value))
        doc.calculateAll()
        out = {}
        for i in range(sheets.getCount()):
            sheet = sheets.getByIndex(i)
            out[sheet.getName()] = read_sheet(sheet)
        return {"file": path, "sheets": out}
    finally:
        doc.close(True)


def main():
    try:
        jobs = json.load(sys.stdin)
    except ValueError as e:
        fail("stdin is not JSON: %s" % e)
    if not isinstance(jobs, list) or not all(isinstance(j, dict) and isinstance(j.get("file"), str) for j in jobs):
        fail('stdin must be a list of {"file": ..., "set": [...]}')
    office = Office()
    try:
        office.connect()
        results = [run_job(office.desktop, job) for job in jobs]
    except Exception as e:
        office.close()
        fail(str(e))
    office.close()
    json.dump(results, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
