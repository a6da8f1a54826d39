#!/usr/bin/env python3
"""Writes the end-to-end fixtures of folio-ng: for every case the run folder
(script and sources, byte for byte) and expected/ (the files the run must
leave behind), plus golden.conf (script, current folder, exit code, texts the
error output must hold).

Nothing here runs folio-ng or reimplements its transforms: the values of every
entry (name form N, title H, static mark M, syntax lines, return form R,
arguments P) are written out by hand from the declaration and return lines of
the sources, and only the fixed entry layouts are spelled out as functions.

Run from anywhere: python3 tests/golden/make_golden.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF = "\r\n"
EOF_BYTE = "\x1a"
COMMENTS = "( Comments )"
SEPARATOR = "'" + "-" * 50


def lines(*rows, last_line_end=True):
    """Source or script text with CR LF line ends."""
    text = CRLF.join(rows)
    return text + CRLF if last_line_end else text


def fn(n, h, m, syntax, r, p):
    """The hand-derived parts of one entry; syntax is the list of syntax lines
    (pieces behind the tab and markup), p the argument list."""
    return dict(n=n, h=h, m=m, syntax=syntax, r=r, p=p)


def guide_entry(e, f, a):
    out = []
    out.append("!Short: " + e["n"] + "\t" + ("(static)" if e["m"] else "") + "\t" + COMMENTS)
    out.append(" ^b" + e["h"])
    out.append((" (static)" if e["m"] else "") + "\t" + COMMENTS)
    out.append(" ")
    out.append(" ^bSyntax")
    out.append(" ")
    out += ["\t^u" + s for s in e["syntax"]]
    out.append("\t^u\t---> " + e["r"])
    out.append(" ")
    out.append(" ^bArguments")
    out.append(" ")
    for p in e["p"]:
        out.append("\t^b" + p + "^b\t" + COMMENTS)
        out.append(" ")
    out.append(" ^bReturns")
    out.append(" ")
    out.append("\t" + e["n"] + " returns ^b" + e["r"] + "^b\t" + COMMENTS)
    out.append(" ")
    out.append(" ^bDescription")
    out.append(" ")
    out.append("\t" + COMMENTS)
    out.append(" ")
    out.append(" ^bExamples")
    out.append(" ")
    out.append("\t" + COMMENTS)
    out.append(" ")
    out.append(" ^bSource :^b " + f)
    out.append(" ")
    out.append(" ^bAuthor :^b " + a)
    out.append("!Seealso: ")
    out.append(SEPARATOR)
    return "".join(x + CRLF for x in out)


def listing_entry(e, f, a):
    out = []
    out.append(e["n"] + "\t" + ("(static)" if e["m"] else "") + "\t" + COMMENTS)
    out.append(e["h"])
    out.append((" (static)" if e["m"] else "") + "\t" + COMMENTS)
    out.append(" ")
    out.append(" Syntax")
    out.append(" ")
    out += ["\t" + s for s in e["syntax"]]
    out.append("\t\t---> " + e["r"])
    out.append(" ")
    out.append(" Arguments")
    out.append(" ")
    for p in e["p"]:
        out.append("\t" + p + "\t" + COMMENTS)
        out.append(" ")
    out.append(" Returns")
    out.append(" ")
    out.append("\t" + e["n"] + " returns " + e["r"] + "\t" + COMMENTS)
    out.append(" ")
    out.append(" Description")
    out.append(" ")
    out.append("\t" + COMMENTS)
    out.append(" ")
    out.append(" Examples")
    out.append(" ")
    out.append("\t" + COMMENTS)
    out.append(" ")
    out.append(" Source : " + f)
    out.append(" ")
    out.append(" Author : " + a)
    out.append(SEPARATOR)
    return "".join(x + CRLF for x in out)


def text_file(*rows):
    """A written control file: CR LF after every line, then the byte 26."""
    return "".join(r + CRLF for r in rows) + EOF_BYTE


def write_case(name, inputs, expected, conf):
    root = os.path.join(HERE, name)
    if os.path.isdir(root):
        shutil.rmtree(root)
    for rel, data in list(inputs.items()) + [("expected/" + k, v) for k, v in expected.items()]:
        path = os.path.join(root, *rel.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(data.encode("cp437"))
    with open(os.path.join(root, "golden.conf"), "w") as fh:
        fh.write(conf)


# ---------------------------------------------------------------------------
# entries: the shapes of one entry. Two sources in SRC\, OUTPUT OUT, every
# setting given.
# ---------------------------------------------------------------------------
def case_entries():
    script = lines(
        "// Guide of the maths and dates helpers",
        "NGFILE HELPERS",
        "NGNAME Maths helpers",
        "CREDIT Toolbox functions",
        "AUTHOR A. Writer",
        "COMPILER NGC",
        "LINKER NGML",
        "OUTPUT OUT",
        "FILE SRC\\MATHS.PRG",
        "FILE SRC\\DATES.PRG",
    )
    maths = lines(
        '#include "common.ch"',
        "// Arithmetic helpers: this function file is old",
        "STATIC FUNCTION SumRange( aValues, nFrom, nTo )",
        "   LOCAL nSum := 0, i",
        "   IF nFrom > nTo",
        "      RETURN (0)",
        "   ENDIF",
        "   FOR i := nFrom TO nTo",
        "      nSum += aValues[ i ]",
        "   NEXT",
        "RETURN (nSum)",
        "",
        "FUNCTION Today()",
        "   RETURN NIL",
        "",
        "FUNCTION PrintReport( cTitle, ;",
        "                      nFirstPage, nLastPage, lLandscape, ;",
        "                      cPortName, nCopies )",
        "   LOCAL lOk := .T.",
        "RETURN (Fetch(lOk))",
        "",
        "function IsStatic( x )",
        "   QOut( x )",
    )
    dates = lines(
        "* Date helpers",
        "RETURN (nLeftover)",
        "FUNCTION\tDayOfYear( dDate )",
        '   LOCAL nDays := dDate - CToD( "01/01/" + Str( Year( dDate ) ) )',
        "RETURN (nDays + 1)",
        "",
        "FUNCTION NoParens",
        "   RETURN .T.",
        "",
        "Static Function MixedCase( a,, b )",
        "   IF a == NIL",
        '      RETURN ( "none" )',
        "   ENDIF",
        "RETURN ( a + b )",
        last_line_end=False,
    )

    # SRC\MATHS.PRG, in scan order. The #include line is dropped; the comment
    # line holds "function" and becomes a record without "(".
    m_comment = fn(")", ")", False, ["<>)"], "<>", ["<>"])
    # N_RETURN: RETURN (0) or (nSum) or
    m_sum = fn("SUMRANGE()", "SUMRANGE()", True, ["SUMRANGE( <aValues>, <nFrom>, <nTo> )"],
               "<0> or <nSum>", ["<aValues>", "<nFrom>", "<nTo>"])
    # N_RETURN: RETURN RETURN NIL or -- no ")" behind the first RETURN.
    m_today = fn("TODAY()", "TODAY()", False, ["TODAY(<>)"], "", ["<>"])
    # Declaration joined from three lines:
    # FUNCTION PrintReport( cTitle,nFirstPage, nLastPage, lLandscape,cPortName, nCopies )
    # N_RETURN: RETURN (Fetch(lOk)) or
    m_print = fn("PRINTREPORT()", "PRINTREPORT()", False,
                 ["PRINTREPORT( <cTitle>, <nFirstPage>, <nLastPage>, ;",
                  " <lLandscape>, <cPortName>, <nCopies> )"],
                 "<Fetch(lOk> or <>",
                 ["<cTitle>", "<nFirstPage>", "<nLastPage>", "<lLandscape>", "<cPortName>", "<nCopies>"])
    # "function" found in small letters; the name form of the syntax form
    # ISSTATIC(<x>) loses STATIC. No return line of its own: the RETURN at the
    # top of DATES.PRG belongs to no function.
    m_isstatic = fn("IS()", "ISSTATIC()", True, ["ISSTATIC(<x>)"], "<>", ["<x>"])

    # SRC\DATES.PRG. The tab becomes one blank.
    # N_RETURN: RETURN (nDays + 1) or
    d_day = fn("DAYOFYEAR()", "DAYOFYEAR()", False, ["DAYOFYEAR(<dDate>)"], "<nDays + 1>", ["<dDate>"])
    # N_RETURN: RETURN RETURN .T. or
    d_noparens = fn(")", ")", False, ["<>)"], "", ["<>"])
    # Mixed-case keywords stay; N_RETURN: RETURN ( "none" ) or ( a + b ) or
    d_mixed = fn("MIXEDCASE()", "STATIC FUNCTION MIXEDCASE()", True,
                 ["STATIC FUNCTION MIXEDCASE( <a>, <>, <b> )"], '<"none"> or <a + b>', ["<a>", "<>", "<b>"])

    a = "A. WRITER"
    maths_f, dates_f = "SRC\\MATHS.PRG", "SRC\\DATES.PRG"
    maths_entries = [m_comment, m_sum, m_today, m_print, m_isstatic]
    dates_entries = [d_day, d_noparens, d_mixed]
    expected = {
        "OUT/DATES.TXT": "".join(guide_entry(e, dates_f, a) for e in dates_entries) + EOF_BYTE,
        "OUT/MATHS.TXT": "".join(guide_entry(e, maths_f, a) for e in maths_entries) + EOF_BYTE,
        "OUT/HELPERS.BAT": text_file("NGC OUT\\DATES.TXT", "NGC OUT\\MATHS.TXT", "NGML OUT\\HELPERS.LNK"),
        "OUT/HELPERS.LNK": text_file("!name: MATHS HELPERS", "!credits:", "\tTOOLBOX FUNCTIONS", "!menu: Files",
                                     "\tDates.prg\tOUT\\DATES.NGO", "\tMaths.prg\tOUT\\MATHS.NGO"),
        "OUT/HELPERS.PRN": "".join(listing_entry(e, dates_f, a) for e in dates_entries)
        + "".join(listing_entry(e, maths_f, a) for e in maths_entries) + EOF_BYTE,
    }
    write_case("entries",
               {"ENTRIES.FNG": script, "SRC/MATHS.PRG": maths, "SRC/DATES.PRG": dates},
               expected, "script ENTRIES\ncwd .\nexit 0\n")


# ---------------------------------------------------------------------------
# names: how source names become output names. Run in SUB; no CREDIT, no
# AUTHOR; NGFILE with an extension; FOO and FOO.PRG; a file listed twice; a
# file without functions; two UTIL.PRG reached through ..\.
# ---------------------------------------------------------------------------
def case_names():
    script = lines(
        "NGFILE GUIDE.NG",
        "NGNAME Names",
        "COMPILER NGC /Q",
        "LINKER NGML",
        "OUTPUT OUT",
        "FILE TWICE.PRG",
        "FILE FOO.PRG",
        "FILE EMPTY.PRG",
        "FILE FOO",
        "FILE ..\\LIB\\B\\UTIL.PRG",
        "FILE ..\\LIB\\A\\UTIL.PRG",
        "FILE TWICE.PRG",
    )
    inputs = {
        "SUB/NAMES.FNG": script,
        "SUB/TWICE.PRG": lines("FUNCTION Twice( n )", "RETURN (n * 2)"),
        # The RETURN after PROCEDURE still belongs to FooPrg.
        "SUB/FOO.PRG": lines("FUNCTION FooPrg( a, b )", "   LOCAL c := a + b", "RETURN (c)",
                             "PROCEDURE Helper", "RETURN"),
        # No declaration: its RETURN lines reach no function of another file.
        "SUB/EMPTY.PRG": lines("PROCEDURE Main", '   ? "nothing here"', "RETURN"),
        # FILE FOO must exist as named; its lines are read from FOO.TXT.
        "SUB/FOO": lines("FUNCTION NotRead()"),
        "SUB/FOO.TXT": lines("RETURN (lost)", "FUNCTION Bare"),
        "LIB/A/UTIL.PRG": lines("FUNCTION UtilA( x )", "RETURN (x)"),
        "LIB/B/UTIL.PRG": lines("FUNCTION UtilB()", "RETURN (.T.)"),
    }

    twice = fn("TWICE()", "TWICE()", False, ["TWICE(<n>)"], "<n * 2>", ["<n>"])
    # N_RETURN: RETURN (c) or RETURN or
    fooprg = fn("FOOPRG()", "FOOPRG()", False, ["FOOPRG( <a>, <b> )"], "<c>", ["<a>", "<b>"])
    bare = fn(")", ")", False, ["<>)"], "<>", ["<>"])
    util_a = fn("UTILA()", "UTILA()", False, ["UTILA(<x>)"], "<x>", ["<x>"])
    util_b = fn("UTILB()", "UTILB()", False, ["UTILB(<>)"], "<.T.>", ["<>"])

    a = " "
    # aFiles: ..\LIB\A\UTIL.PRG, ..\LIB\B\UTIL.PRG, FOO, FOO.PRG, TWICE.PRG.
    # The later of two files of one name stays on disk.
    expected = {
        "SUB/OUT/UTIL.TXT": guide_entry(util_b, "..\\LIB\\B\\UTIL.PRG", a) + EOF_BYTE,
        "SUB/OUT/FOO.TXT": guide_entry(fooprg, "FOO.PRG", a) + EOF_BYTE,
        "SUB/OUT/TWICE.TXT": guide_entry(twice, "TWICE.PRG", a) * 2 + EOF_BYTE,
        "SUB/OUT/GUIDE.BAT": text_file("NGC /Q OUT\\UTIL.TXT", "NGC /Q OUT\\UTIL.TXT", "NGC /Q OUT\\FOO.TXT",
                                       "NGC /Q OUT\\FOO.TXT", "NGC /Q OUT\\TWICE.TXT", "NGML OUT\\GUIDE.LNK"),
        "SUB/OUT/GUIDE.LNK": text_file("!name: NAMES", "!credits:", "\t ", "!menu: Files",
                                       "\tUtil.prg\tOUT\\UTIL.NGO", "\tUtil.prg\tOUT\\UTIL.NGO",
                                       "\tFoo.prg\tOUT\\FOO.NGO", "\tFoo.prg\tOUT\\FOO.NGO",
                                       "\tTwice.prg\tOUT\\TWICE.NGO"),
        "SUB/OUT/GUIDE.PRN": listing_entry(util_a, "..\\LIB\\A\\UTIL.PRG", a)
        + listing_entry(util_b, "..\\LIB\\B\\UTIL.PRG", a)
        + listing_entry(bare, "FOO", a)
        + listing_entry(fooprg, "FOO.PRG", a)
        + listing_entry(twice, "TWICE.PRG", a) * 2 + EOF_BYTE,
    }
    write_case("names", inputs, expected,
               "script NAMES\ncwd SUB\nexit 0\n"
               "stderr Warning: 2 guide source files written twice: OUT\\UTIL.TXT\n")


# ---------------------------------------------------------------------------
# source_in_output: FILE NOTES is read as NOTES.TXT, which is also the name of
# its guide source file in the output folder (the current one): not written.
# ---------------------------------------------------------------------------
def case_source_in_output():
    script = lines("NGFILE HELP", "NGNAME Notes", "COMPILER NGC", "LINKER NGML", "FILE NOTES", "FILE CALC.PRG")
    inputs = {
        "NOTES.FNG": script,
        "NOTES": lines("FUNCTION NotRead()"),
        "NOTES.TXT": lines("FUNCTION Note( cText )", "RETURN (cText)"),
        "CALC.PRG": lines("FUNCTION Calc( n )", "RETURN (n + 1)"),
    }
    calc = fn("CALC()", "CALC()", False, ["CALC(<n>)"], "<n + 1>", ["<n>"])
    note = fn("NOTE()", "NOTE()", False, ["NOTE(<cText>)"], "<cText>", ["<cText>"])
    a = " "
    expected = {
        "CALC.TXT": guide_entry(calc, "CALC.PRG", a) + EOF_BYTE,
        "HELP.BAT": text_file("NGC C:\\CALC.TXT", "NGC C:\\NOTES.TXT", "NGML C:\\HELP.LNK"),
        "HELP.LNK": text_file("!name: NOTES", "!credits:", "\t ", "!menu: Files",
                              "\tCalc.prg\tC:\\CALC.NGO", "\tNotes.prg\tC:\\NOTES.NGO"),
        "HELP.PRN": listing_entry(calc, "CALC.PRG", a) + listing_entry(note, "NOTES", a) + EOF_BYTE,
    }
    write_case("source_in_output", inputs, expected,
               "script NOTES\ncwd .\nexit 3\n"
               "stderr 1 output file could not be written: C:\\NOTES.TXT\n")


# ---------------------------------------------------------------------------
# output_unwritable: the parent of the output folder is missing, so the folder
# is not made and no output can be written.
# ---------------------------------------------------------------------------
def case_output_unwritable():
    script = lines("NGFILE BAD", "NGNAME Bad", "COMPILER NGC", "LINKER NGML", "OUTPUT NOPE\\SUB", "FILE A.PRG")
    inputs = {"BAD.FNG": script, "A.PRG": lines("FUNCTION A()")}
    write_case("output_unwritable", inputs, {},
               "script BAD.FNG\ncwd .\nexit 3\n"
               "stderr 4 output files could not be written: NOPE\\SUB\\A.TXT\n")


# ---------------------------------------------------------------------------
# no_functions: "#" lines and an assignment to bFunct are dropped, the source
# declares nothing; NGFILE has a dotted directory; CREDIT is given empty.
# ---------------------------------------------------------------------------
def case_no_functions():
    script = lines("NGFILE C:\\V1.0\\TOOLS", "NGNAME Empty", "CREDIT", "COMPILER NGC", "LINKER NGML",
                   "OUTPUT OUT", "FILE SRC\\NONE.PRG")
    inputs = {
        "EMPTY.FNG": script,
        "SRC/NONE.PRG": lines("#define FUNCTION_COUNT 0", "PROCEDURE Main", "   LOCAL bFunct := bOther",
                              '   ? "no declarations"', "RETURN"),
    }
    expected = {
        "OUT/TOOLS.BAT": text_file("NGML OUT\\TOOLS.LNK"),
        "OUT/TOOLS.LNK": text_file("!name: EMPTY", "!credits:", "\t", "!menu: Files"),
        "OUT/TOOLS.PRN": EOF_BYTE,
    }
    write_case("no_functions", inputs, expected, "script empty\ncwd .\nexit 0\n")


if __name__ == "__main__":
    case_entries()
    case_names()
    case_source_in_output()
    case_output_unwritable()
    case_no_functions()
