#!/usr/bin/env python3
"""Writes a deterministic source tree of T-SQL object scripts for benchmarking sqlxref.

    gen_corpus.py N OUTDIR [--seed S] [--jobs J] [--plain-names] [--force]

The tree looks like what database teams keep in source control: a few database folders, each with
Tables, Views, Stored Procedures, Functions, ... holding one script per object
(Sales\\Tables\\dbo.Orders.Table.sql), a filelist.txt in the root naming the database folders and one
in every database naming its scripts (one database lists per folder instead, through nested lists).
Scripts are CREATE statements with SSMS-style headers, -- and /* */ comments, string literals, and
JOINs, EXECs and FOREIGN KEYs that name other objects of the tree as dbo.X, [dbo].[X], [X] or x, in
various letter cases. Object names come in many shapes: compounds with prefixes and suffixes of each
other (Order, Orders, OrderLines, GetOrders), short generic ones that match almost everywhere (Id,
Name, Status), schema-qualified ones (hr.Employees), non-ASCII ones (Größe, Ärzte, a Kelvin sign, a
long s, Greek sigmas), a few with pattern characters, and the same name in two databases. Some
files are UTF-16LE with the FF FE mark, some UTF-8 with a byte-order mark; most have CR LF line ends.

Besides the tree, OUTDIR receives (none of them named by the lists):
    names.txt        the distinct non-empty object names, one per line, for `rg -f`
    scripts.txt      the script files, relative to OUTDIR with / separators, for `cat`
    corpus-info.txt  key=value facts: scripts, bytes, names, seed, ...

The same N and seed give the same bytes whatever --jobs is: the catalogue comes from one random
stream, and every script's text from a stream of its own seeded by (seed, script index).
"""

import argparse
import bisect
import os
import random
import shutil
import sys
from multiprocessing import Pool

MARKER = ".gen_corpus"

# ---------------------------------------------------------------------------------------------------
# Vocabulary

ENTITIES = """Customer Order Product Invoice Payment Employee Department Address Account Supplier
Shipment Warehouse Stock Category Price Discount Tax Currency Region Country City Contact Phone Email
User Role Permission Session Audit Event Task Project Contract Claim Policy Patient Doctor Appointment
Visit Prescription Vehicle Route Driver Trip Ticket Booking Room Hotel Flight Carrier Package Parcel
Batch Job Schedule Report Budget Ledger Journal Entry Transaction Balance Transfer Deposit Loan Card
Merchant Terminal Store Branch Channel Campaign Lead Opportunity Quote Subscription Plan Feature
License Device Sensor Reading Measurement Alarm Message Notification Template Document Attachment
File Image Tag Comment Rating Review Survey Question Answer Course Student Teacher Grade Exam
Enrollment Member Group Team Skill Shift Timesheet Absence Salary Bonus Benefit Position Applicant
Interview Asset Maintenance Vendor Purchase Requisition Receipt Return Refund Promotion Coupon Cart
Wishlist Inventory Lot Serial Bin Location Zone Dock Pallet Container Manifest Customs Tariff Rate
Fee Charge Period Calendar Holiday Setting Parameter Lookup Mapping Partner Agent Broker Premium
Coverage Risk Score Segment Cohort Metric Kpi Target Forecast Demand Supply Order Supplier Carrier
Territory Quota Commission Expense Reimbursement Approval Workflow Step Stage Milestone Issue
Incident Change Release Build Deployment Server Database Backup Queue Worker Process Thread Lock
Counter Sequence Import Export Feed Source Target Rule Condition Action Trigger Alert Threshold
Unit Measure Weight Volume Color Size Style Brand Model Variant Option Bundle Kit Component Part
Assembly Recipe Ingredient Allergen Menu Table Reservation Guest Stay Folio Voucher Gift Loyalty
Point Tier Level Badge Reward Offer Bid Auction Lot Tender Award""".split()

QUALIFIERS = """Line Detail History Archive Item Header Summary Type Status Staging Map Xref Log
Snapshot Daily Monthly Current Pending Active Total Group Link Note Value Code Queue""".split()

VERBS = """Get Insert Update Delete Upsert Merge Load Calculate Process Validate Import Export
Archive Purge Sync Rebuild Refresh Find Search List Save Check Send Generate Close Open Assign
Approve Reject Cancel Post Reverse Allocate Reconcile""".split()

BY = "Id Customer Date Status Code Name Region Period Account Type User Branch".split()

GENERIC_COLUMNS = """Name Description Status Code Type Amount Quantity Price Total Notes Comment
Value Flag IsActive IsDeleted SortOrder Version RowGuid CreatedAt CreatedBy ModifiedAt ModifiedBy
ValidFrom ValidTo StartDate EndDate DueDate Email Phone Title Reference ExternalId Source Category
Priority Weight Rate Percent Currency Country City PostalCode Street Remarks Hash Payload""".split()

COLUMN_TYPES = ["[int]", "[bigint]", "[nvarchar](50)", "[nvarchar](100)", "[nvarchar](max)",
                "[varchar](20)", "[datetime2](7)", "[datetime]", "[date]", "[bit]",
                "[decimal](18, 2)", "[decimal](9, 4)", "[money]", "[uniqueidentifier]",
                "[tinyint]", "[smallint]", "[char](3)", "[varbinary](max)", "[xml]"]

AUTHORS = ["J. Smith", "M. Müller", "A. Kowalski", "S. Dubois", "K. Tanaka", "R. Østergaard",
           "L. García", "P. Nowak", "D. O'Brien", "E. Rossi", "T. Nguyen", "B. Schröder"]

PROSE = """the of for and to from with by when which all each new old current open closed active
pending rows records values data totals report batch nightly job caller table view procedure
returns updates loads inserts deletes computes checks validates archives customer order product
invoice payment account period status date user key index filter join result set cursor temp
performance fix bug ticket requested review legacy migrated refactored replaced removed added
note see also because otherwise only never always must should""".split()

PROSE_DE = """Die Größe der Tabelle wird täglich geprüft. Ärzte und Patienten werden über die
Schnittstelle übertragen. Fälligkeit berechnen, Währung beachten. Straßennamen werden gekürzt.
Übersicht für das Berichtswesen. Maßeinheiten laut Vorgabe.""".split(". ")

LITERALS = ["Pending", "Active", "Closed", "Cancelled", "Open", "Shipped", "Delivered", "Failed",
            "Unknown", "N/A", "EUR", "USD", "CHF", "yyyy-MM-dd", "%", "Größe ungültig",
            "Kein Eintrag", "Ärztliche Prüfung", "Διαγραφή", "Σφάλμα", "Ошибка", "完成",
            "Record not found", "Invalid parameter", "Duplicate key", "Access denied",
            "Value out of range", "It''s done", "a;b;c", "--not a comment", "/* not a comment */"]

ERROR_TEXTS = ["%s not found.", "Cannot delete %s: rows still reference it.",
               "Invalid state for %s.", "%s is locked by another session.",
               "Concurrency conflict on %s.", "Missing %s for the given key."]

FIXED_SPECIAL = {
    # Short generic names: they occur as columns or words in almost every script.
    "UserDefinedDataType": ["Id", "Name", "Flag", "Phone", "NameStyle", "OrderNumber",
                            "AccountNumber"],
    "Table": ["Status", "Type", "Log", "Item", "Code", "Settings", "Größe", "Ärzte",
              "Maßeinheit", "Straßenverzeichnis", "Übersicht", "Temperatur\u212a",
              "Wachstum\u017ftabelle", "Πελάτες", "ΠΑΡΑΓΓΕΛΙΕΣ", "Клиенты", "Заказы",
              "顧客", "Café", "Kullanıcı", "Order Details", "Order.Details", "Total%",
              "Sales-Archive"],
    "View": ["vwÜbersichtGröße", "vw_Ärzte_Aktiv", "vStatus"],
    "StoredProcedure": ["usp_Größe_Berechnen", "GetΠελάτες", "Get"],
}
# Names that only a regex engine reads as more than literals (a group, a class).
FIXED_PATTERN_NAMES = {"Table": ["Price(USD)", "Rate[EUR]"]}

DATABASES = ["Sales", "HumanResources", "Inventory", "Finance", "Warehouse", "Reporting",
             "Logistics", "Billing_2", "CRM", "Data-Mart", "Staging", "Clinic", "Archive",
             "Payroll", "Marketing", "Support"]
SCHEMAS = ["hr", "sales", "audit", "stg", "rpt", "fin", "app", "etl"]

# Object types with their folder, share of the scripts and size factor.
TYPES = [("Table", "Tables", 0.30, 0.85), ("View", "Views", 0.10, 0.8),
         ("StoredProcedure", "Stored Procedures", 0.42, 1.3),
         ("UserDefinedFunction", "Functions", 0.09, 0.9), ("Trigger", "Triggers", 0.04, 0.7),
         ("Synonym", "Synonyms", 0.02, 0.1), ("UserDefinedTableType", "Types", 0.015, 0.3),
         ("Sequence", "Sequences", 0.015, 0.1)]
FOLDER = {t: f for t, f, _, _ in TYPES}
FOLDER["Schema"] = "Security"
FOLDER["UserDefinedDataType"] = "Types"
FOLDER["Script"] = "Scripts"
SIZE_FACTOR = {t: s for t, _, _, s in TYPES}
SIZE_FACTOR["Schema"] = 0.05
SIZE_FACTOR["UserDefinedDataType"] = 0.05
LIST_ORDER = ["Schema", "UserDefinedDataType", "UserDefinedTableType", "Sequence", "Table",
              "UserDefinedFunction", "View", "StoredProcedure", "Trigger", "Synonym"]


class Obj:
    __slots__ = ("db", "type", "schema", "bare", "name", "file", "stem", "dbo_prefix", "index")

    def __init__(self, db, type_, schema, bare, stem, dbo_prefix):
        self.db = db
        self.type = type_
        self.schema = schema  # None for dbo objects
        self.bare = bare
        self.name = bare if schema is None else schema + "." + bare  # the objectName
        self.stem = stem
        self.dbo_prefix = dbo_prefix
        prefix = "dbo." if (schema is None and dbo_prefix) else ""
        self.file = prefix + self.name + "." + type_ + ".sql"
        self.index = -1


# ---------------------------------------------------------------------------------------------------
# Catalogue planning (one random stream)

def plural(word):
    if word.endswith(("s", "x", "ch", "sh")):
        return word + "es"
    if word.endswith("y") and word[-2] not in "aeiou":
        return word[:-1] + "ies"
    return word + "s"


def entity_phrase(rng):
    r = rng.random()
    words = 1 if r < 0.35 else 2 if r < 0.85 else 3
    parts = [rng.choice(ENTITIES) for _ in range(words)]
    if rng.random() < 0.25:
        parts.append(rng.choice(QUALIFIERS))
    return parts


class Style:
    """The naming habits of one database's team."""

    def __init__(self, rng):
        self.plural_tables = rng.random() < 0.5
        self.table_prefix = rng.choice(["", "", "", "tbl", "T_"])
        self.proc = rng.choice(["usp_{v}{e}", "usp{v}{e}", "{v}{e}", "{e}_{v}", "prc_{e}_{v}",
                                "sp{v}{e}"])
        self.view = rng.choice(["vw_{e}", "v{e}", "{e}View", "vw{e}"])
        self.func = rng.choice(["fn_{v}{e}", "ufn{v}{e}", "udf_{e}", "fn{e}"])
        self.dbo_prefix = rng.random() < 0.85
        self.sep = rng.choice(["", "", "_"])
        self.list_crlf = rng.random() < 0.6


def make_bare(rng, type_, style):
    """A fresh name of the given type; returns (bare name, stem used for columns)."""
    parts = entity_phrase(rng)
    stem = "".join(parts)
    if rng.random() < 0.08:
        parts = [p.lower() for p in parts]
    e = style.sep.join(parts)
    if type_ == "Table":
        if style.plural_tables and rng.random() < 0.9:
            e = e[: -len(parts[-1])] + plural(parts[-1])
        name = style.table_prefix + e
    elif type_ == "View":
        name = style.view.format(e=e)
    elif type_ == "StoredProcedure":
        v = rng.choice(VERBS)
        if rng.random() < 0.2:
            e = e + "By" + rng.choice(BY)
        name = style.proc.format(v=v, e=e)
    elif type_ == "UserDefinedFunction":
        name = style.func.format(v=rng.choice(VERBS), e=e)
    elif type_ == "Trigger":
        name = rng.choice(["trg_{e}_{a}", "TR_{e}_{a}", "tr{e}{a}"]).format(
            e=e, a=rng.choice(["Insert", "Update", "Delete", "Audit", "AfterChange"]))
    elif type_ == "Synonym":
        name = rng.choice(["syn_{e}", "{e}", "Remote{e}"]).format(e=e)
    elif type_ == "UserDefinedTableType":
        name = rng.choice(["tt_{e}", "{e}TableType", "udt{e}List"]).format(e=e)
    elif type_ == "Sequence":
        name = rng.choice(["seq_{e}", "{e}NumberSeq", "SEQ_{e}"]).format(e=e)
    else:
        name = e
    if rng.random() < 0.02:
        name += rng.choice(["_2019", "2", "_Old", "_v2", "_Backup", "_Tmp"])
    return name, stem


def plan(n, seed, pattern_names):
    rng = random.Random("catalogue/%d/%d" % (seed, n))
    ndb = max(1, min(len(DATABASES), 3 + int(round(max(0, n) ** 0.25 / 3))))
    dbs = DATABASES[:ndb]
    styles = [Style(rng) for _ in dbs]
    weights = [rng.uniform(0.5, 2.0) for _ in dbs]
    objs = []
    nschemas = min(len(SCHEMAS), 2 + ndb)
    taken = set()  # (db, type, name) keys, and (db, folder, lower file) paths

    def add(db, type_, schema, bare, stem, dbo_prefix=None):
        o = Obj(db, type_, schema, bare, stem,
                styles[db].dbo_prefix if dbo_prefix is None else dbo_prefix)
        key = (db, type_, o.name)
        path = (db, FOLDER[type_], o.file.lower())
        if key in taken or path in taken:
            return None
        taken.add(key)
        taken.add(path)
        objs.append(o)
        return o

    if n <= 0:
        return dbs, styles, objs

    # Schemas, and the fixed names, spread over the databases.
    for i, s in enumerate(SCHEMAS[:nschemas]):
        if len(objs) < n:
            add(i % ndb, "Schema", None, s, s, dbo_prefix=False)
    fixed = [(t, nm) for t, names in FIXED_SPECIAL.items() for nm in names]
    if pattern_names:
        fixed += [(t, nm) for t, names in FIXED_PATTERN_NAMES.items() for nm in names]
    for j, (t, nm) in enumerate(fixed):
        if len(objs) >= n:
            break
        add(j % ndb, t, None, nm, nm.replace(" ", "").replace(".", ""))

    cum = []
    acc = 0.0
    for _, _, share, _ in TYPES:
        acc += share
        cum.append(acc)
    dbcum = []
    acc = 0.0
    for w in weights:
        acc += w
        dbcum.append(acc)
    by_type = {}
    while len(objs) < n:
        db = bisect.bisect(dbcum, rng.random() * dbcum[-1])
        db = min(db, ndb - 1)
        t = TYPES[min(bisect.bisect(cum, rng.random() * cum[-1]), len(TYPES) - 1)][0]
        peers = by_type.get(t)
        if peers and ndb > 1 and rng.random() < 0.013:
            # The same object in another database (an archive copy, a shared lookup).
            src = rng.choice(peers)
            if src.db != db:
                o = add(db, t, src.schema, src.bare, src.stem)
                if o:
                    by_type.setdefault(t, []).append(o)
                continue
        schema = None
        if t in ("Table", "View", "StoredProcedure", "UserDefinedFunction") and rng.random() < 0.06:
            schema = SCHEMAS[rng.randrange(nschemas)]
        for attempt in range(60):
            bare, stem = make_bare(rng, t, styles[db])
            if attempt > 40:
                bare += str(attempt)
            o = add(db, t, schema, bare, stem)
            if o:
                by_type.setdefault(t, []).append(o)
                break
    if n >= 50:
        # A deployment script outside the naming convention: its key is ~~, its object name empty.
        stray = Obj(0, "Script", None, "", "Seed", False)
        stray.file = "PostDeployment.sql"
        objs[-1] = stray
    for i, o in enumerate(objs):
        o.index = i
    return dbs, styles, objs


# ---------------------------------------------------------------------------------------------------
# Script text (one random stream per script)

class Refs:
    """Per-database pools of objects that scripts refer to, with a popularity skew."""

    def __init__(self, objs, rng):
        self.pools = {}
        for o in objs:
            self.pools.setdefault((o.db, o.type), []).append(o)
            self.pools.setdefault((-1, o.type), []).append(o)
        self.cum = {}
        for key, pool in self.pools.items():
            rng.shuffle(pool)  # popularity must not follow creation order
            acc = 0.0
            c = []
            for r in range(len(pool)):
                acc += 1.0 / (r + 1) ** 0.7
                c.append(acc)
            self.cum[key] = c

    def pick(self, rng, db, type_):
        if rng.random() < 0.2:
            db = -1
        pool = self.pools.get((db, type_)) or self.pools.get((-1, type_))
        if not pool:
            return None
        c = self.cum[(db, type_)] if (db, type_) in self.cum else self.cum[(-1, type_)]
        i = bisect.bisect(c, rng.random() * c[-1])
        return pool[min(i, len(pool) - 1)]


G = {}  # filled before the workers fork: objs, refs, dbs, out


def spell(rng, o, cross=False):
    """One way a script names object o."""
    schema = o.schema or "dbo"
    bare = o.bare
    r = rng.random()
    if o.schema is None:
        if r < 0.30:
            s = "dbo." + bare
        elif r < 0.55:
            s = "[dbo].[" + bare + "]"
        elif r < 0.70:
            s = bare
        elif r < 0.80:
            s = "[" + bare + "]"
        elif r < 0.87:
            s = bare.lower()
        elif r < 0.90:
            s = bare.upper()
        elif r < 0.96:
            s = "dbo." + bare.lower()
        else:
            s = "DBO." + bare
    else:
        if r < 0.40:
            s = schema + "." + bare
        elif r < 0.75:
            s = "[" + schema + "].[" + bare + "]"
        elif r < 0.80:
            s = (schema + "." + bare).upper()
        elif r < 0.90:
            s = (schema + "." + bare).lower()
        elif r < 0.95:
            s = schema + ".[" + bare + "]"
        else:
            s = bare
    if rng.random() < 0.004:
        # Other members of a letter's case class, as copied text sometimes has.
        if "k" in s:
            s = s.replace("k", "\u212a", 1)
        elif "s" in s:
            s = s.replace("s", "\u017f", 1)
        elif "S" in s:
            s = s.replace("S", "\u017f", 1)
    if cross:
        s = "[" + G["dbs"][o.db] + "]." + ("" if "." in s else "dbo.") + s
    return s


def columns_of(rng, o, k):
    cols = ["Id"]
    if o is not None:
        cols.append(o.stem + "Id")
    cols += rng.sample(GENERIC_COLUMNS, min(k, len(GENERIC_COLUMNS)))
    return cols


def alias_of(o, used):
    a = "".join(ch for ch in o.bare if ch.isupper()).lower()[:3] or o.bare[:1].lower() or "t"
    if not a.isascii() or not a.isalpha():
        a = "t"
    base = a
    i = 2
    while a in used:
        a = base + str(i)
        i += 1
    used.add(a)
    return a


def prose(rng, words, mention=None):
    out = [rng.choice(PROSE) for _ in range(words)]
    if mention is not None and out:
        out[rng.randrange(len(out))] = mention
    s = " ".join(out)
    return s[:1].upper() + s[1:] + "."


def literal(rng):
    s = rng.choice(LITERALS)
    return ("N'" if rng.random() < 0.6 else "'") + s + "'"


def header(rng, o, lines):
    kind = rng.random()
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    if kind < 0.55:
        lines.append("/****** Object:  %s %s    Script Date: %d/%d/20%02d %d:%02d:%02d %s ******/" % (
            o.type, obj, rng.randint(1, 12), rng.randint(1, 28), rng.randint(10, 24),
            rng.randint(1, 12), rng.randrange(60), rng.randrange(60), rng.choice(["AM", "PM"])))
    if kind > 0.3:
        lines.append("-- =============================================")
        lines.append("-- Author:\t\t" + rng.choice(AUTHORS))
        lines.append("-- Create date: 20%02d-%02d-%02d" % (rng.randint(8, 24), rng.randint(1, 12),
                                                        rng.randint(1, 28)))
        lines.append("-- Description:\t" + prose(rng, rng.randint(5, 14)))
        if rng.random() < 0.1:
            lines.append("-- Hinweis: " + rng.choice(PROSE_DE))
        lines.append("-- =============================================")
    lines.append("SET ANSI_NULLS ON")
    lines.append("GO")
    lines.append("SET QUOTED_IDENTIFIER ON")
    lines.append("GO")


def change_log(rng, mention, lines):
    lines.append("/*")
    lines.append("    Change history")
    for _ in range(rng.randint(1, 6)):
        lines.append("    20%02d-%02d-%02d  %s  %s" % (
            rng.randint(8, 24), rng.randint(1, 12), rng.randint(1, 28),
            rng.choice(AUTHORS), prose(rng, rng.randint(4, 12),
                                       mention if rng.random() < 0.3 else None)))
    if rng.random() < 0.05:
        lines.append("    \U0001F4DD reviewed")
    lines.append("*/")


def body_table(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    lines.append("CREATE TABLE %s(" % obj)
    lines.append("\t[Id] [int] IDENTITY(1,1) NOT NULL,")
    fks = []
    for _ in range(rng.randint(0, 4)):
        t = refs.pick(rng, o.db, "Table")
        if t is not None and t is not o:
            fks.append(t)
            lines.append("\t[%sId] [int] %s," % (t.stem, rng.choice(["NOT NULL", "NULL"])))
    size = sum(len(s) for s in lines)
    k = 0
    while size < target * 0.55 and k < 400:
        c = GENERIC_COLUMNS[k % len(GENERIC_COLUMNS)]
        if k >= len(GENERIC_COLUMNS):
            c = c + str(k // len(GENERIC_COLUMNS))
        line = "\t[%s] %s %s," % (c, rng.choice(COLUMN_TYPES),
                                  rng.choice(["NOT NULL", "NULL", "NULL", "NOT NULL"]))
        lines.append(line)
        size += len(line) + 2
        k += 1
    pk = "PK_" + o.bare
    lines.append(" CONSTRAINT [%s] PRIMARY KEY CLUSTERED " % pk)
    lines.append("(")
    lines.append("\t[Id] ASC")
    lines.append(")WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
                 "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]")
    lines.append(") ON [PRIMARY]")
    lines.append("GO")
    for t in fks:
        lines.append("ALTER TABLE %s  WITH CHECK ADD  CONSTRAINT [FK_%s_%s] FOREIGN KEY([%sId])"
                     % (obj, o.bare, t.bare, t.stem))
        lines.append("REFERENCES %s ([Id])" % spell(rng, t))
        lines.append("GO")
        lines.append("ALTER TABLE %s CHECK CONSTRAINT [FK_%s_%s]" % (obj, o.bare, t.bare))
        lines.append("GO")
    if rng.random() < 0.6:
        lines.append("ALTER TABLE %s ADD  CONSTRAINT [DF_%s_Status]  DEFAULT (%s) FOR [Status]"
                     % (obj, o.bare, literal(rng)))
        lines.append("GO")
    size = sum(len(s) for s in lines)
    while size < target:
        r = rng.random()
        if r < 0.5:
            cols = rng.sample(GENERIC_COLUMNS, rng.randint(1, 3))
            block = ["CREATE NONCLUSTERED INDEX [IX_%s_%s] ON %s" % (o.bare, "_".join(cols), obj),
                     "(", ",\n".join("\t[%s] ASC" % c for c in cols), ")",
                     "INCLUDE([Name], [Status]) WITH (SORT_IN_TEMPDB = OFF, DROP_EXISTING = OFF, "
                     "ONLINE = OFF) ON [PRIMARY]", "GO"]
        else:
            block = ["EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'%s' , "
                     "@level0type=N'SCHEMA',@level0name=N'%s', @level1type=N'TABLE',"
                     "@level1name=N'%s', @level2type=N'COLUMN',@level2name=N'%s'"
                     % (prose(rng, rng.randint(4, 16)).replace("'", "''"), o.schema or "dbo",
                        o.bare, rng.choice(GENERIC_COLUMNS)), "GO"]
        lines.extend(block)
        size += sum(len(s) + 2 for s in block)


def select_block(rng, o, lines, refs, indent="\t"):
    used = set()
    t0 = refs.pick(rng, o.db, rng.choice(["Table", "Table", "Table", "View"]))
    if t0 is None:
        return
    a0 = alias_of(t0, used)
    cols = ["%s.%s" % (a0, c) for c in columns_of(rng, t0, rng.randint(2, 8))]
    joins = []
    for _ in range(rng.randint(0, 4)):
        t = refs.pick(rng, o.db, rng.choice(["Table", "Table", "View", "UserDefinedFunction"]))
        if t is None:
            continue
        a = alias_of(t, used)
        if t.type == "UserDefinedFunction":
            joins.append("%sCROSS APPLY %s(%s.Id) %s" % (indent, spell(rng, t), a0, a))
        else:
            kind = rng.choice(["INNER JOIN", "JOIN", "LEFT OUTER JOIN", "LEFT JOIN"])
            joins.append("%s%s %s %s ON %s.%sId = %s.Id" % (indent, kind, spell(rng, t), a,
                                                             a0, t.stem, a))
        if rng.random() < 0.5:
            cols.append("%s.%s AS %s%s" % (a, rng.choice(GENERIC_COLUMNS), t.stem,
                                           rng.choice(GENERIC_COLUMNS)))
    lines.append(indent + "SELECT " + ("TOP (@Top) " if rng.random() < 0.1 else "")
                 + (",\n" + indent + "       ").join(cols))
    cross = rng.random() < 0.05
    lines.append(indent + "FROM " + spell(rng, t0, cross) + " " + a0
                 + (" WITH (NOLOCK)" if rng.random() < 0.15 else ""))
    lines.extend(joins)
    conds = []
    for _ in range(rng.randint(0, 3)):
        r = rng.random()
        c = rng.choice(GENERIC_COLUMNS)
        if r < 0.4:
            conds.append("%s.%s = %s" % (a0, c, literal(rng)))
        elif r < 0.7:
            conds.append("%s.%s = @%s" % (a0, c, c))
        elif r < 0.85:
            conds.append("%s.%s IS NOT NULL" % (a0, c))
        else:
            conds.append("%s.%s >= DATEADD(day, -%d, SYSUTCDATETIME())" % (a0, c,
                                                                            rng.randint(1, 90)))
    if conds:
        lines.append(indent + "WHERE " + ("\n" + indent + "  AND ").join(conds))
    if rng.random() < 0.3:
        lines.append(indent + "ORDER BY %s.%s%s" % (a0, rng.choice(GENERIC_COLUMNS),
                                                     rng.choice(["", " DESC", " ASC"])))


def statement(rng, o, lines, refs):
    r = rng.random()
    ind = "\t"
    if r < 0.28:
        select_block(rng, o, lines, refs)
        lines.append(ind + ";" if rng.random() < 0.2 else "")
    elif r < 0.38:
        t = refs.pick(rng, o.db, "Table")
        if t is None:
            return
        cols = columns_of(rng, t, rng.randint(2, 6))[1:]
        lines.append(ind + "INSERT INTO %s (%s)" % (spell(rng, t), ", ".join(cols)))
        if rng.random() < 0.5:
            lines.append(ind + "VALUES (%s);" % ", ".join(
                "@" + c if rng.random() < 0.7 else literal(rng) for c in cols))
        else:
            select_block(rng, o, lines, refs, ind + "\t")
    elif r < 0.48:
        t = refs.pick(rng, o.db, "Table")
        u = refs.pick(rng, o.db, "Table")
        if t is None or u is None:
            return
        used = set()
        a, b = alias_of(t, used), alias_of(u, used)
        lines.append(ind + "UPDATE %s" % a)
        lines.append(ind + "   SET %s = %s," % (rng.choice(GENERIC_COLUMNS), literal(rng)))
        lines.append(ind + "       ModifiedAt = SYSUTCDATETIME()")
        lines.append(ind + "  FROM %s %s" % (spell(rng, t), a))
        lines.append(ind + "  JOIN %s %s ON %s.%sId = %s.Id" % (spell(rng, u), b, a, u.stem, b))
        lines.append(ind + " WHERE %s.Id = @Id;" % a)
    elif r < 0.53:
        t = refs.pick(rng, o.db, "Table")
        if t is None:
            return
        lines.append(ind + "DELETE FROM %s WHERE %sId = @%sId AND Status = %s;" % (
            spell(rng, t), t.stem, t.stem, literal(rng)))
    elif r < 0.62:
        p = refs.pick(rng, o.db, "StoredProcedure")
        if p is None:
            return
        lines.append(ind + "EXEC %s @Id = @Id, @Status = %s%s;" % (
            spell(rng, p), literal(rng), ", @Debug = 1" if rng.random() < 0.2 else ""))
    elif r < 0.70:
        t = refs.pick(rng, o.db, "Table")
        if t is None:
            return
        lines.append(ind + "IF NOT EXISTS (SELECT 1 FROM %s WHERE Id = @Id)" % spell(rng, t))
        lines.append(ind + "BEGIN")
        lines.append(ind + "\tRAISERROR(N'%s', 16, 1);" % (
            rng.choice(ERROR_TEXTS) % t.stem.lower()))
        lines.append(ind + "\tRETURN -1;")
        lines.append(ind + "END")
    elif r < 0.76:
        lines.append(ind + "-- " + prose(rng, rng.randint(4, 16)))
        if rng.random() < 0.3:
            lines.append(ind + "-- " + rng.choice(PROSE_DE))
    elif r < 0.80:
        t = refs.pick(rng, o.db, rng.choice(["Table", "View"]))
        if t is None:
            return
        lines.append(ind + "/* " + prose(rng, rng.randint(6, 20)))
        lines.append(ind + "   SELECT * FROM " + spell(rng, t) + " -- old version")
        lines.append(ind + "*/")
    elif r < 0.85:
        t = refs.pick(rng, o.db, "Table")
        if t is None:
            return
        lines.append(ind + "DECLARE @sql nvarchar(max) = N'SELECT COUNT(*) FROM %s WHERE %s = ''' "
                     "+ @%s + N''';';" % (spell(rng, t).replace("'", "''"),
                                          rng.choice(GENERIC_COLUMNS), rng.choice(BY)))
        lines.append(ind + "EXEC sys.sp_executesql @sql;")
    elif r < 0.90:
        t = refs.pick(rng, o.db, "Table")
        if t is None:
            return
        lines.append(ind + "CREATE TABLE #%s (Id int NOT NULL PRIMARY KEY, %s nvarchar(100) NULL);"
                     % (t.stem if t.stem.isascii() else "Work", rng.choice(GENERIC_COLUMNS)))
        lines.append(ind + "INSERT INTO #%s (Id) SELECT Id FROM %s;"
                     % (t.stem if t.stem.isascii() else "Work", spell(rng, t)))
    elif r < 0.95:
        lines.append(ind + "SET @Status = CASE @Code")
        for _ in range(rng.randint(2, 6)):
            lines.append(ind + "    WHEN %s THEN %s" % (literal(rng), literal(rng)))
        lines.append(ind + "    ELSE NULL END;")
    else:
        t = refs.pick(rng, o.db, "Table")
        u = refs.pick(rng, o.db, "Table")
        if t is None or u is None:
            return
        lines.append(ind + "MERGE %s AS tgt" % spell(rng, t))
        lines.append(ind + "USING (SELECT Id, Name, Status FROM %s) AS src ON src.Id = tgt.Id"
                     % spell(rng, u))
        lines.append(ind + "WHEN MATCHED THEN UPDATE SET tgt.Name = src.Name, tgt.Status = "
                     "src.Status")
        lines.append(ind + "WHEN NOT MATCHED THEN INSERT (Id, Name, Status) VALUES (src.Id, "
                     "src.Name, src.Status);")


def fill(rng, o, target, lines, refs):
    size = sum(len(s) + 2 for s in lines)
    while size < target:
        n0 = len(lines)
        if rng.random() < 0.15:
            lines.append("\tBEGIN TRY")
            lines.append("\t\tBEGIN TRANSACTION;")
            statement(rng, o, lines, refs)
            lines.append("\t\tCOMMIT TRANSACTION;")
            lines.append("\tEND TRY")
            lines.append("\tBEGIN CATCH")
            lines.append("\t\tIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;")
            lines.append("\t\tTHROW;")
            lines.append("\tEND CATCH")
        else:
            statement(rng, o, lines, refs)
        size += sum(len(s) + 2 for s in lines[n0:])


def body_proc(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    if rng.random() < 0.3:
        change_log(rng, spell(rng, o), lines)
    lines.append("CREATE PROCEDURE %s" % obj)
    params = ["@Id int", "@Status nvarchar(20) = NULL", "@Code varchar(20) = NULL"]
    for c in rng.sample(GENERIC_COLUMNS, rng.randint(0, 5)):
        params.append("@%s %s = NULL" % (c, rng.choice(["int", "nvarchar(100)", "datetime2",
                                                        "bit", "decimal(18,2)"])))
    if rng.random() < 0.1:
        tt = refs.pick(rng, o.db, "UserDefinedTableType")
        if tt is not None:
            params.append("@Rows %s READONLY" % spell(rng, tt))
    lines.append("\t" + ",\n\t".join(params))
    lines.append("AS")
    lines.append("BEGIN")
    lines.append("\tSET NOCOUNT ON;")
    lines.append("\tDECLARE @Top int = 100, @Debug bit = 0, @now datetime2 = SYSUTCDATETIME();")
    fill(rng, o, target - 40, lines, refs)
    lines.append("\tRETURN 0;")
    lines.append("END")
    lines.append("GO")


def body_view(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    lines.append("CREATE VIEW %s" % obj)
    lines.append("AS")
    select_block(rng, o, lines, refs)
    size = sum(len(s) + 2 for s in lines)
    while size < target:
        n0 = len(lines)
        if rng.random() < 0.3:
            lines.append("\t-- " + prose(rng, rng.randint(4, 12)))
        lines.append("UNION ALL")
        select_block(rng, o, lines, refs)
        size += sum(len(s) + 2 for s in lines[n0:])
    lines.append("GO")


def body_function(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    if rng.random() < 0.5:
        lines.append("CREATE FUNCTION %s(@Id int, @AsOf date = NULL)" % obj)
        lines.append("RETURNS TABLE")
        lines.append("AS")
        lines.append("RETURN")
        lines.append("(")
        select_block(rng, o, lines, refs)
        lines.append(")")
    else:
        lines.append("CREATE FUNCTION %s(@Id int)" % obj)
        lines.append("RETURNS decimal(18, 2)")
        lines.append("AS")
        lines.append("BEGIN")
        lines.append("\tDECLARE @Result decimal(18, 2), @Status nvarchar(20), @Code varchar(20);")
        size = sum(len(s) + 2 for s in lines)
        while size < target:
            n0 = len(lines)
            t = refs.pick(rng, o.db, "Table")
            if t is None:
                break
            lines.append("\tSELECT @Result = ISNULL(SUM(Amount), 0) FROM %s WHERE %sId = @Id;"
                         % (spell(rng, t), o.stem))
            if rng.random() < 0.4:
                lines.append("\t-- " + prose(rng, rng.randint(4, 12)))
            size += sum(len(s) + 2 for s in lines[n0:])
        lines.append("\tRETURN @Result;")
        lines.append("END")
    lines.append("GO")


def body_trigger(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    t = refs.pick(rng, o.db, "Table")
    tname = spell(rng, t) if t is not None else "[dbo].[Audit]"
    lines.append("CREATE TRIGGER %s ON %s" % (obj, tname))
    lines.append("AFTER INSERT, UPDATE" + (", DELETE" if rng.random() < 0.5 else ""))
    lines.append("AS")
    lines.append("BEGIN")
    lines.append("\tSET NOCOUNT ON;")
    lines.append("\tIF NOT EXISTS (SELECT 1 FROM inserted) AND NOT EXISTS (SELECT 1 FROM deleted)"
                 " RETURN;")
    lines.append("\tINSERT INTO audit.ChangeLog (TableName, RowId, Action, ChangedAt, ChangedBy)")
    lines.append("\tSELECT N'%s', i.Id, CASE WHEN d.Id IS NULL THEN 'I' ELSE 'U' END, "
                 "SYSUTCDATETIME(), SUSER_SNAME()" % (t.bare if t is not None else "Audit"))
    lines.append("\t  FROM inserted i LEFT JOIN deleted d ON d.Id = i.Id;")
    fill(rng, o, target - 20, lines, refs)
    lines.append("END")
    lines.append("GO")


def body_small(rng, o, target, lines, refs):
    obj = "[" + (o.schema or "dbo") + "].[" + o.bare + "]"
    if o.type == "Synonym":
        t = refs.pick(rng, -1, rng.choice(["Table", "View", "StoredProcedure"]))
        target_name = spell(rng, t, cross=True) if t is not None else "[Other].[dbo].[X]"
        lines.append("CREATE SYNONYM %s FOR %s" % (obj, target_name))
    elif o.type == "UserDefinedTableType":
        lines.append("CREATE TYPE %s AS TABLE(" % obj)
        cols = ["\t[Id] [int] NOT NULL"] + ["\t[%s] %s NULL" % (c, rng.choice(COLUMN_TYPES))
                                            for c in rng.sample(GENERIC_COLUMNS, rng.randint(1, 8))]
        lines.append(",\n".join(cols))
        lines.append("\tPRIMARY KEY CLUSTERED ([Id] ASC) WITH (IGNORE_DUP_KEY = OFF)")
        lines.append(")")
    elif o.type == "Sequence":
        lines.append("CREATE SEQUENCE %s " % obj)
        lines.append(" AS [bigint]")
        lines.append(" START WITH %d" % rng.choice([1, 1000, 100000]))
        lines.append(" INCREMENT BY 1")
        lines.append(" MINVALUE 1")
        lines.append(" MAXVALUE 9223372036854775807")
        lines.append(" CACHE ")
    elif o.type == "Schema":
        lines.append("CREATE SCHEMA [%s] AUTHORIZATION [dbo]" % o.bare)
    elif o.type == "UserDefinedDataType":
        lines.append("CREATE TYPE %s FROM %s NULL" % (obj, rng.choice(
            ["[int]", "[nvarchar](50)", "[bit]", "[varchar](25)"])))
    lines.append("GO")


def body_script(rng, o, target, lines, refs):
    lines.append("-- Post-deployment script: seed data and fixes. Runs after every publish.")
    lines.append(":setvar Environment \"DEV\"")
    fill(rng, o, target, lines, refs)
    lines.append("GO")


BODIES = {"Script": body_script, "Table": body_table, "View": body_view, "StoredProcedure": body_proc,
          "UserDefinedFunction": body_function, "Trigger": body_trigger}


def script_size(rng, o, n):
    factor = SIZE_FACTOR.get(o.type, 0.2)
    if o.index == G["monster"] and n >= 5000:
        return rng.randint(2_000_000, 4_000_000)  # one generated data-migration monster
    if o.type in BODIES and rng.random() < 0.004:
        return int(30_000 * 10 ** rng.random())  # 30 KB to 300 KB
    return int(rng.lognormvariate(7.75, 0.75) * factor)


def script_bytes(seed, n, o):
    rng = random.Random("script/%d/%d/%d" % (seed, n, o.index))
    refs = G["refs"]
    target = script_size(rng, o, n)
    lines = []
    if o.type != "Script" and (o.type in BODIES or rng.random() < 0.5):
        header(rng, o, lines)
    BODIES.get(o.type, body_small)(rng, o, target, lines, refs)
    text = "\n".join(lines) + "\n"
    r = rng.random()
    if r < 0.03:
        return b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le")
    if rng.random() < 0.9:
        text = text.replace("\n", "\r\n")
    data = text.encode("utf-8")
    if r < 0.12:
        data = b"\xef\xbb\xbf" + data
    return data


def write_range(args):
    seed, n, lo, hi = args
    out = G["out"]
    objs = G["objs"]
    dbs = G["dbs"]
    total = 0
    utf16 = 0
    largest = 0
    for o in objs[lo:hi]:
        data = script_bytes(seed, n, o)
        with open(os.path.join(out, dbs[o.db], FOLDER[o.type], o.file), "wb") as f:
            f.write(data)
        total += len(data)
        largest = max(largest, len(data))
        if data[:2] == b"\xff\xfe":
            utf16 += 1
    return total, utf16, largest


# ---------------------------------------------------------------------------------------------------
# Lists and side files

def write_lists(out, dbs, styles, objs):
    root = ["; databases of this build", ""]
    root.extend(dbs)
    with open(os.path.join(out, "filelist.txt"), "wb") as f:
        f.write(("\r\n".join(root)).encode("utf-8"))  # last line without a line end
    nested = len(dbs) - 1 if len(dbs) > 2 else -1  # this database lists per folder
    for i, d in enumerate(dbs):
        eol = "\r\n" if styles[i].list_crlf else "\n"
        mine = [o for o in objs if o.db == i]
        by_type = {}
        for o in mine:
            by_type.setdefault(o.type, []).append(o)
        lines = []
        folders = []
        for t in LIST_ORDER:
            group = sorted(by_type.get(t, []), key=lambda o: o.file.lower())
            if not group:
                continue
            if i == nested:
                if FOLDER[t] not in folders:
                    folders.append(FOLDER[t])
                    lines.append(FOLDER[t])
                continue
            lines.append("; " + FOLDER[t])
            lines.extend(FOLDER[t] + "\\" + o.file for o in group)
            lines.append("")
        if i == 0 and mine:
            lines.append(FOLDER[mine[-1].type] + "\\" + mine[-1].file)  # listed twice: ignored
        if i == nested:
            for folder in folders:
                sub = [o.file for t in LIST_ORDER if FOLDER[t] == folder
                       for o in sorted(by_type.get(t, []), key=lambda o: o.file.lower())]
                with open(os.path.join(out, d, folder, "filelist.txt"), "wb") as f:
                    f.write((eol.join(sub) + eol).encode("utf-8"))
        with open(os.path.join(out, d, "filelist.txt"), "wb") as f:
            f.write((eol.join(lines) + eol).encode("utf-8"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("n", type=int, help="number of scripts")
    ap.add_argument("out", help="output directory (created; must be empty or a generated corpus)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument("--plain-names", action="store_true",
                    help="leave out the object names that hold pattern characters ( ) [ ]")
    ap.add_argument("--force", action="store_true", help="replace an earlier generated corpus")
    a = ap.parse_args()
    if a.n < 0:
        ap.error("N must not be negative")

    out = a.out
    if os.path.exists(out) and os.listdir(out):
        if not (a.force and os.path.exists(os.path.join(out, MARKER))):
            sys.exit("%s is not empty (use --force to replace a generated corpus)" % out)
        shutil.rmtree(out)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, MARKER), "w") as f:
        f.write("written by gen_corpus.py; safe to delete\n")

    dbs, styles, objs = plan(a.n, a.seed, not a.plain_names)
    for d in dbs:
        for folder in sorted(set(FOLDER.values())):
            os.makedirs(os.path.join(out, d, folder), exist_ok=True)
    monster = next((o.index for o in objs if o.type == "StoredProcedure"), -1)
    G.update(objs=objs, refs=Refs(objs, random.Random("refs/%d/%d" % (a.seed, a.n))), dbs=dbs, out=out, monster=monster)

    chunk = 500
    tasks = [(a.seed, a.n, lo, min(lo + chunk, len(objs))) for lo in range(0, len(objs), chunk)]
    if a.jobs > 1 and len(tasks) > 1:
        with Pool(a.jobs) as pool:
            results = pool.map(write_range, tasks)
    else:
        results = [write_range(t) for t in tasks]
    total = sum(r[0] for r in results)
    utf16 = sum(r[1] for r in results)
    largest = max([r[2] for r in results] or [0])

    write_lists(out, dbs, styles, objs)
    names = sorted({o.name for o in objs if o.name}, key=lambda s: s.encode("utf-8"))
    with open(os.path.join(out, "names.txt"), "wb") as f:
        f.write("".join(nm + "\n" for nm in names).encode("utf-8"))
    with open(os.path.join(out, "scripts.txt"), "wb") as f:
        f.write("".join("%s/%s/%s\n" % (dbs[o.db], FOLDER[o.type], o.file)
                        for o in objs).encode("utf-8"))
    info = [("scripts", len(objs)), ("bytes", total), ("distinct_names", len(names)),
            ("databases", len(dbs)), ("utf16_files", utf16), ("largest", largest),
            ("seed", a.seed), ("pattern_names", 0 if a.plain_names else 1)]
    with open(os.path.join(out, "corpus-info.txt"), "w") as f:
        f.write("".join("%s=%s\n" % kv for kv in info))
    print(" ".join("%s=%s" % kv for kv in info))


if __name__ == "__main__":
    main()
