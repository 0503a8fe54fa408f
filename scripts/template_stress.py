#!/usr/bin/env python3
"""Stress documents for the CV templates.

Fills every template with a few demanding CVs (long titles and organisations,
long addresses and identifiers, a fifteen-year career, Central-European,
Baltic, Maltese, Vietnamese, Greek and Cyrillic words, euro amounts, French
text with narrow no-break spaces), compiles each one with pdflatex the way the program does and
checks the result:

  * it compiles, on one or two pages;
  * the log has no missing character and no overfull box wider than 1 pt;
  * the text read back from the PDF, by pdftotext and by the program's own
    extraction (kestrova-cli call ExtractFileText), holds every word of the
    content exactly, accents and euro signs included.

Usage: template_stress.py --templates DIR --cli PATH [--work DIR] [--keep]
Prints one line per template and document; exits 1 when any check fails.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TEMPLATES = ["corvel", "elegant", "render", "swe", "two-column"]
MARKER = "%% PHOTO_PLACEHOLDER"
MAX_OVERFULL_PT = 1.0
MAX_PAGES = 2

# ---------------------------------------------------------------------------
# The documents. Every string is plain text as a user would type it; latex()
# turns it into template input and words() into the words that must come back.
# ---------------------------------------------------------------------------

LONG_CAREER = {
    "name": "long career",
    "language": "english",
    "photo": True,
    "first": "Małgorzata",
    "last": "Brzęczyszczykiewicz-Šťastná",
    "title": "Principal Engineering Manager, Payments Infrastructure and Developer Platform",
    "tagline": "Fifteen years of payment systems across Kraków, Praha, Budapest, İstanbul and Ħamrun.",
    "contacts": [
        "malgorzata.brzeczyszczykiewicz@payments-infrastructure.example.com",
        "+48 601 234 567",
        "Kraków, Polska",
        "linkedin.com/in/malgorzata-brzeczyszczykiewicz-sztastna-payments",
        "github.com/mbrzeczyszczykiewicz/event-sourced-ledger-reference-implementation",
    ],
    "summary": (
        "Engineering manager who grew the payments platform of Żabka Nano from a single "
        "service to 42 teams. Budgets up to € 4,5 million, incident rates down by 63 %, "
        "and a hiring pipeline that brought engineers from Łódź, Wrocław, Győr and Plzeň."
    ),
    "jobs": [
        ("Principal Engineering Manager, Payments Infrastructure and Developer Platform",
         "Vereinigte Zahlungsverkehrsdienstleistungen Mitteleuropa GmbH & Co. KG",
         "Kraków, Polska", "2021 – present",
         ["Own a budget of € 4 500 000 and 42 engineers across six cities.",
          "Replaced the settlement batch (SettlementReconciliationOrchestratorService) with event streams.",
          "Cut card-authorisation latency from 480 ms to 95 ms for 1,2 billion yearly transactions."],
         "Go, Kafka, PostgreSQL, Kubernetes"),
        ("Senior Staff Software Engineer and Technical Lead for Cross-Border Settlement",
         "Česká spořitelna, Digital Banking and Open Finance Division",
         "Praha, Česko", "2018 – 2021",
         ["Designed the idempotent ledger API behind € 800 million of monthly transfers.",
          "Led the migration of 14 services to Kubernetes with zero customer-visible downtime."],
         "Java, Kotlin, Oracle, Kubernetes"),
        ("Software Engineer, Fraud Detection",
         "OTP Bank Nyrt. Innovációs Központ",
         "Budapest, Magyarország", "2015 – 2018",
         ["Built real-time fraud scoring for 3 million cards; false positives fell by 41 %.",
          "Introduced property-based tests for the scoring rules in Scala."],
         "Scala, Spark, Cassandra"),
        ("Backend Developer",
         "Türkiye İş Bankası Teknoloji Merkezi",
         "İstanbul, Türkiye", "2013 – 2015",
         ["Developed the instant-payment gateway (FAST) adapters in Java.",
          "Wrote the runbooks still used by the on-call rotation."],
         "Java, IBM MQ"),
        ("Junior Developer",
         "Uniwersytet Jagielloński, Centrum Informatyki",
         "Kraków, Polska", "2011 – 2013",
         ["Maintained the enrolment system used by 40 000 students.",
          "Summer exchange with Università ta’ Malta in Għargħur and with Latvijas Universitāte in Ķekava."],
         "PHP, PostgreSQL"),
    ],
    "education": [
        ("M.Sc. Informatyka", "Uniwersytet Jagielloński", "Kraków", "2009 – 2011"),
        ("B.Sc. Matematyka stosowana", "Politechnika Łódzka", "Łódź", "2006 – 2009"),
    ],
    "skills": [
        ("Languages", "Go, Java, Kotlin, Scala, Python, SQL"),
        ("Platform", "Kubernetes, Kafka, PostgreSQL, Terraform, AWS, SAP S/4HANA"),
        ("Identifiers", "com.example.payments.ledger.IdempotencyKeyRepository, ISO-20022-pacs.008.001.10"),
    ],
    "languages": [("Polski", "native"), ("Čeština", "C1"), ("English", "C2"), ("Magyar", "B1"), ("Lietuvių", "A2")],
    "projects": [
        ("event-sourced-ledger", "github.com/mbrzeczyszczykiewicz/event-sourced-ledger",
         "Reference ledger with 2 300 stars; talk at Devoxx Kraków and GOTO Amsterdam."),
    ],
    "certs": [("Certified Kubernetes Administrator", "Cloud Native Computing Foundation", "2020")],
    "interests": "Tatra mountaineering, Wiedźmin novels, restoring a Škoda 110 R coupé, the Rīga marathon.",
}

MANY_SCRIPTS = {
    "name": "many scripts",
    "language": "french",
    "photo": False,
    "first": "Nguyễn Thị",
    "last": "Minh Khai",
    "title": "Responsable des opérations, Αθήνα et Москва",
    "tagline": "Logistique entre Hà Nội, Θεσσαλονίκη, Санкт-Петербург et Marseille.",
    "contacts": [
        "nguyen.minh-khai@exemple.fr",
        "+33 6 12 34 56 78",
        "Đà Nẵng, Việt Nam",
        "linkedin.com/in/nguyen-thi-minh-khai-operations-logistique",
        "https://www.example.org/portfolio/nguyen_minh_khai/références",
    ],
    "summary": (
        "Responsable logistique franco-vietnamienne : douze ans d’expérience, « chaîne "
        "d’approvisionnement » entre l’Europe et l’Asie, budgets de 12 000 000 € et "
        "équipes à Αθήνα, Москва, Hồ Chí Minh et Œiras ; coopération avec l’Ærø Fjord Line."
    ),
    "jobs": [
        ("Directrice des opérations Europe–Asie",
         "Société Générale de Transports Maritimes et Logistiques d’Outre-Mer",
         "Marseille", "2019 – aujourd’hui",
         ["Pilotage d’un budget de 12 000 000 € ; réduction des coûts de fret de 18 %.",
          "Ouverture des entrepôts de Θεσσαλονίκη (Ελλάδα) et de Новосибирск (Россия).",
          "Négociation avec Đặng Văn Lâm, Trần Hưng Đạo Logistics et Vũ Ngọc Ánh."]),
        ("Chargée de mission supply chain",
         "ООО «Северный путь» Логистика",
         "Санкт-Петербург", "2015 – 2019",
         ["Coordination de 35 transitaires ; délais de dédouanement réduits de 9 à 4 jours."]),
        ("Analyste",
         "Công ty Cổ phần Vận tải Biển Việt Nam",
         "Hải Phòng", "2012 – 2015",
         ["Modèles de prévision pour 300 références ; précision améliorée de 12 %."]),
    ],
    "education": [
        ("Master Management logistique", "Université d’Aix-Marseille", "Aix-en-Provence", "2010 – 2012"),
        ("Licence Économie", "Đại học Quốc gia Hà Nội", "Hà Nội", "2007 – 2010"),
    ],
    "skills": [
        ("Outils", "SAP S/4HANA, Power BI, Excel (avancé), Python"),
        ("Méthodes", "Lean, S&OP, gestion des risques, négociation"),
    ],
    "languages": [("Tiếng Việt", "langue maternelle"), ("Français", "C2"), ("Русский", "B2"), ("Ελληνικά", "A2")],
    "projects": [],
    "certs": [("Certified Supply Chain Professional", "ASCM", "2018")],
    "interests": "Cuisine de Huế, randonnée en Ελλάδα, chorale à Marseille.",
}

GERMAN_NARROW = {
    "name": "german, narrow words",
    "language": "ngerman",
    "photo": True,
    "first": "Jürgen",
    "last": "Weißenbäck-Ødegård",
    "title": "Leiter Qualitätssicherung und Datenschutzmanagement",
    "tagline": "Donaudampfschifffahrtsgesellschaft, Rindfleischetikettierungsüberwachung und Prüfverfahren.",
    "contacts": [
        "juergen.weissenbaeck@qualitaetssicherung-beispiel.de",
        "+49 170 1234567",
        "Mönchengladbach",
        "xing.com/profile/Juergen_Weissenbaeck_Odegard",
        "https://gitlab.example.de/qualitaetssicherung/datenschutzfolgenabschaetzung_vorlagen",
    ],
    "summary": (
        "Qualitätsmanager mit Erfahrung in Arzneimittelzulassungsverfahren und "
        "Datenschutzgrundverordnungskonformität. Jahresbudget 850 000 €, Prüfquote "
        "um 23 % verbessert, Zusammenarbeit mit Straßenbahnbetrieben in Zürich und Graz."
    ),
    "jobs": [
        ("Leiter Qualitätssicherung",
         "Bundesanstalt für Arzneimittelüberwachung und Medizinproduktesicherheit",
         "Bonn", "2020 – heute",
         ["Einführung eines risikobasierten Prüfverfahrens für 1 200 Zulassungsanträge.",
          "Verantwortung für Datenschutzfolgenabschätzungen und Auftragsverarbeitungsverträge."]),
        ("Qualitätsingenieur",
         "Kaffeerösterei Brüning GmbH",
         "Bremen", "2014 – 2020",
         ["Aufbau der Lieferantenqualifizierung für 300 Rohstofflieferanten in 14 Ländern."]),
    ],
    "education": [
        ("Dipl.-Ing. Lebensmitteltechnologie", "Technische Universität München", "Freising", "2008 – 2014"),
    ],
    "skills": [
        ("Qualitätsmanagement", "ISO 9001, ISO/IEC 17025, GMP, Fehlermöglichkeitsanalyse"),
        ("Datenschutz", "Datenschutzgrundverordnung, Verarbeitungsverzeichnis"),
        ("Werkzeuge", "SAP QM, Minitab, Python, org.example.quality.AuditTrailRepositoryImplementation"),
    ],
    "languages": [("Deutsch", "Muttersprache"), ("Norsk", "C1"), ("English", "C1"), ("Español", "B2")],
    "projects": [],
    "certs": [("Zertifizierter Datenschutzbeauftragter", "TÜV Süd Akademie", "2019")],
    "interests": "Bergwandern in Österreich, Fußball, Großstadtfotografie.",
}

DOCUMENTS = [LONG_CAREER, MANY_SCRIPTS, GERMAN_NARROW]

# ---------------------------------------------------------------------------
# Turning plain text into template input.
# ---------------------------------------------------------------------------

_ESCAPES = {"&": r"\&", "%": r"\%", "$": r"\$", "#": r"\#", "_": r"\_",
            "{": r"\{", "}": r"\}", "–": "--", "—": "---",
            "’": "'", "«": r"\guillemotleft{}", "»": r"\guillemotright{}"}


def latex(text):
    return "".join(_ESCAPES.get(c, c) for c in text)


def words(text):
    """The words of a plain text that must come back from the PDF. A
    guillemet is set with its own spacing and an apostrophe may come back as
    either form, so those are compared without them."""
    text = text.replace("’", "'").replace("«", " ").replace("»", " ")
    return [w for w in re.split(r"\s+", text) if w]


def all_texts(doc):
    texts = [doc["first"], doc["last"], doc["title"], doc["summary"], doc["interests"]]
    texts += doc["contacts"]
    for job in doc["jobs"]:
        texts += list(job[:4]) + list(job[4])
    for entry in doc["education"]:
        texts += list(entry)
    for category, items in doc["skills"]:
        texts += [category, items]
    for language, level in doc["languages"]:
        texts += [language, level]
    for name, link, text in doc["projects"]:
        texts += [name, link, text]
    for cert in doc["certs"]:
        texts += list(cert)
    return texts


def items(lines):
    return "\\begin{cvitems}\n" + "".join(f"  \\item {latex(line)}\n" for line in lines) + "\\end{cvitems}\n"


def entry(role, org, place, dates):
    return f"\\cventry{{{latex(role)}}}{{{latex(org)}}}{{{latex(place)}}}{{{latex(dates)}}}\n"


def common_main(doc, with_stack=False):
    """Experience, education, projects and certifications with \\cventry."""
    out = "\\cvsection{Experience}\n"
    for job in doc["jobs"]:
        out += entry(*job[:4])
        if with_stack and len(job) > 5:
            out += f"\\cvstack{{{latex(job[5])}}}\n"
        out += items(job[4])
    out += "\\cvsection{Education}\n"
    for e in doc["education"]:
        out += entry(*e)
    if doc["projects"] and not with_stack:
        out += "\\cvsection{Projects}\n"
        for name, link, text in doc["projects"]:
            out += entry(name, link, "", "") + items([text])
    out += "\\cvsection{Certifications}\n"
    for name, org, year in doc["certs"]:
        out += entry(name, org, "", year)
    return out


def body_corvel(doc):
    icons = ["\\iconmail", "\\iconphone", "\\iconlocation", "\\iconlinkedin", "\\iconweb"]
    contacts = ""
    for i, (icon, text) in enumerate(zip(icons, doc["contacts"])):
        contacts += f"    \\cvcontact{{{icon}}}{{{latex(text)}}}\n"
        if i in (1, 2, 3):
            contacts += "    \\cvnewline\n"
    out = ("\\begin{cvheader}\n  \\begin{minipage}[c]{\\dimexpr\\textwidth-3.8cm\\relax}\n"
           f"    \\cvname{{{latex(doc['first'] + ' ' + doc['last'])}}}\n"
           f"    \\cvtitle{{{latex(doc['title'])}}}\n" + contacts +
           "  \\end{minipage}\\hfill\n  \\begin{minipage}[c]{3.4cm}\\raggedleft\n"
           + MARKER + "\n  \\end{minipage}\n\\end{cvheader}\n")
    out += f"\\cvsection{{Profile}}\n\\cvsummary{{{latex(doc['summary'])}}}\n"
    out += common_main(doc)
    out += "\\cvsection{Skills}\n"
    for category, text in doc["skills"]:
        out += f"\\cvskill{{{latex(category)}}}{{{latex(text)}}}\n"
    out += "\\cvsection{Languages}\n"
    for language, level in doc["languages"]:
        out += f"\\cvlanguage{{{latex(language)}}}{{{latex(level)}}}\n"
    out += f"\\cvsection{{Interests}}\n\\cvsummary{{{latex(doc['interests'])}}}\n"
    return out


def body_elegant(doc):
    out = "\\begin{center}\n" + MARKER + "\n"
    out += f"  \\cvname{{{latex(doc['first'] + ' ' + doc['last'])}}}\n"
    out += f"  \\cvtitle{{{latex(doc['title'])}}}\n"
    for i, text in enumerate(doc["contacts"]):
        out += f"  \\cvcontact{{{latex(text)}}}\n"
        if i in (0, 2, 3):
            out += "  \\cvnewline\n"
    out += "\\end{center}\n"
    out += f"\\cvsection{{Profile}}\n\\cvsummary{{{latex(doc['summary'])}}}\n"
    out += common_main(doc)
    out += "\\cvsection{Skills}\n"
    for category, text in doc["skills"]:
        out += f"\\cvskill{{{latex(category)}}}{{{latex(text)}}}\n"
    languages = ", ".join(f"{language} ({level})" for language, level in doc["languages"])
    out += f"\\cvskill{{Languages}}{{{latex(languages)}}}\n"
    out += f"\\cvskill{{Interests}}{{{latex(doc['interests'])}}}\n"
    return out


def body_render(doc):
    icons = ["\\iconmail", "\\iconphone", "\\iconlocation", "\\iconlinkedin", "\\icongithub"]
    out = "\\begin{paracol}{2}\n\\color{renderlight}\n\\begin{cvphotoarea}\n" + MARKER + "\n\\end{cvphotoarea}\n"
    out += "\\sidesection{Contact}\n"
    for icon, text in zip(icons, doc["contacts"]):
        out += f"\\sidecontact{{{icon}}}{{{latex(text)}}}\n"
    out += "\\sidesection{Skills}\n\\begin{sidetags}\n"
    for _, text in doc["skills"][:2]:
        for tag in text.split(", "):
            out += f"  \\sidetag{{{latex(tag)}}}\n"
    out += "\\end{sidetags}\n\\sidesection{Languages}\n"
    for language, level in doc["languages"]:
        out += f"\\sidelanguage{{{latex(language)}}}{{{latex(level)}}}\n"
    for category, text in doc["skills"][2:]:
        out += f"\\sidesection{{{latex(category)}}}\n\\sidetext{{{latex(text)}}}\n"
    out += f"\\sidesection{{Interests}}\n\\sidetext{{{latex(doc['interests'])}}}\n"
    out += "\\switchcolumn\n\\color{rendertext}\n"
    out += f"\\cvname{{{latex(doc['first'])}}}{{{latex(doc['last'])}}}\n\\cvtitle{{{latex(doc['title'])}}}\n"
    out += f"\\cvsection{{Profile}}\n\\cvsummary{{{latex(doc['summary'])}}}\n"
    out += common_main(doc)
    out += "\\end{paracol}\n"
    return out


def body_swe(doc):
    out = ("\\begin{minipage}[b]{0.56\\linewidth}\n"
           f"  \\cvname{{{latex(doc['first'] + ' ' + doc['last'])}}}\n"
           f"  \\cvtitle{{{latex(doc['title'])}}}\n"
           "\\end{minipage}\\hfill\n\\begin{cvcontacts}\n")
    for text in doc["contacts"][:4]:
        out += f"  \\cvcontact{{{latex(text)}}}\n"
    out += "\\end{cvcontacts}\n\\par\\vspace{2pt}\n"
    out += f"\\cvsection{{Summary}}\n\\cvsummary{{{latex(doc['summary'])}}}\n"
    out += "\\cvsection{Technical Skills}\n\\begin{cvskills}\n"
    for category, text in doc["skills"]:
        out += f"  \\cvskill{{{latex(category)}}}{{{latex(text)}}}\n"
    out += "\\end{cvskills}\n"
    out += common_main(doc, with_stack=True)
    out += "\\cvsection{Projects}\n"
    for name, link, text in doc["projects"]:
        out += f"\\cvproject{{{latex(name)}}}{{{latex(link)}}}{{{latex(text)}}}\n"
    out += f"\\cvproject{{Interests}}{{}}{{{latex(doc['interests'])}}}\n"
    out += f"\\cvproject{{Web}}{{}}{{{latex(doc['contacts'][4])}}}\n"
    languages = ", ".join(f"{language} ({level})" for language, level in doc["languages"])
    out += f"\\cvsection{{Languages}}\n\\cvsummary{{{latex(languages)}}}\n"
    return out


def body_two_column(doc):
    labels = ["Email", "Phone", "Location", "LinkedIn", "Web"]
    out = MARKER + "\n\\begin{cvheader}\n"
    out += f"  \\cvname{{{latex(doc['first'] + ' ' + doc['last'])}}}\n"
    out += f"  \\cvtitle{{{latex(doc['title'])}}}\n  \\cvtagline{{{latex(doc['tagline'])}}}\n"
    out += "\\end{cvheader}\n\\begin{paracol}{2}\n\\cvsection{Contact}\n"
    for label, text in zip(labels, doc["contacts"]):
        out += f"\\cvinfo{{{label}}}{{{latex(text)}}}\n"
    out += "\\cvsection{Skills}\n"
    for category, text in doc["skills"]:
        out += f"\\cvskillgroup{{{latex(category)}}}{{{latex(text)}}}\n"
    out += "\\cvsection{Languages}\n"
    for language, level in doc["languages"]:
        out += f"\\cvlanguage{{{latex(language)}}}{{{latex(level)}}}\n"
    out += f"\\cvsection{{Interests}}\n\\cvtext{{{latex(doc['interests'])}}}\n"
    out += "\\switchcolumn\n"
    out += f"\\cvsection{{Profile}}\n\\cvsummary{{{latex(doc['summary'])}}}\n"
    out += common_main(doc)
    out += "\\end{paracol}\n"
    return out


BODIES = {"corvel": body_corvel, "elegant": body_elegant, "render": body_render,
          "swe": body_swe, "two-column": body_two_column}


def expected_words(template, doc):
    texts = all_texts(doc)
    if template == "render":
        # The first two skill groups become tags without their category.
        for category, tags in doc["skills"][:2]:
            texts.remove(category)
            texts.remove(tags)
            texts += tags.split(", ")
    if template == "two-column":
        texts.append(doc["tagline"])
    if template == "swe":
        texts += [job[5] for job in doc["jobs"] if len(job) > 5]
    return [w for t in texts for w in words(t)]


def fill(template_source, template, doc):
    head, sep, _ = template_source.partition("\\begin{document}")
    if not sep:
        raise ValueError("no \\begin{document}")
    head = head.replace("main=english", "main=" + doc["language"])
    head = head.replace("\\documentclass", "\\tracinglostchars=2\n\\documentclass", 1)
    body = BODIES[template](doc)
    if MARKER in template_source:
        body = body.replace(MARKER, "\\cvphoto{cv_photo_profile.jpg}" if doc["photo"] else "")
    else:
        body = body.replace(MARKER, "")
    return head + "\\begin{document}\n" + body + "\\end{document}\n"

# ---------------------------------------------------------------------------
# Compiling and reading back.
# ---------------------------------------------------------------------------


def pdflatex(folder, env):
    for _ in range(2):
        result = subprocess.run(
            ["pdflatex", "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", "cv.tex"],
            cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, timeout=240)
        if result.returncode != 0:
            return False
    return True


def log_problems(log):
    problems = []
    for match in re.finditer(r"Overfull \\[hv]box \(([\d.]+)pt too (?:wide|high)\)[^\n]*", log):
        if float(match.group(1)) > MAX_OVERFULL_PT:
            problems.append(match.group(0))
    for match in re.finditer(r"Missing character[^\n]*", log):
        problems.append(match.group(0))
    return problems


def comparable(text):
    """Casefolded for headings set in capitals; an apostrophe may come back
    as the typographic one."""
    return text.replace("\u2019", "'").casefold()


def missing_words(expected, text):
    """Words of the content that the read-back text does not hold. Line
    breaks are closed up, once keeping and once dropping a hyphen at the end
    of a line; a hyphen inside a compound may be lost at a line break, so a
    word with a hyphen may also match without it."""
    text = comparable(text)
    keep = re.sub(r"[ \t]*\n[ \t]*", "", text)
    drop = re.sub(r"[ \t]*\n[ \t]*", "", re.sub(r"-[ \t]*\n[ \t]*", "", text))
    missing = []
    for word in expected:
        word = comparable(word)
        if word in keep or word in drop:
            continue
        if "-" in word and word.replace("-", "") in drop.replace("-", ""):
            continue
        missing.append(word)
    return missing


def read_back(pdf, cli):
    texts = {}
    result = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, timeout=60)
    texts["pdftotext"] = result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None
    result = subprocess.run([cli, "call", "ExtractFileText", json.dumps([pdf])], capture_output=True, timeout=60)
    try:
        texts["ExtractFileText"] = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else None
    except ValueError:
        texts["ExtractFileText"] = None
    return texts


def check_one(args, template, doc, index):
    label = f"{template} / {doc['name']}"
    folder = os.path.join(args.work, f"{template}-{index}")
    os.makedirs(folder, exist_ok=True)
    source = open(os.path.join(args.templates, template + ".tex"), encoding="utf-8").read()
    with open(os.path.join(folder, "cv.tex"), "w", encoding="utf-8") as out:
        out.write(fill(source, template, doc))
    shutil.copy(args.photo, os.path.join(folder, "cv_photo_profile.jpg"))
    env = dict(os.environ, openin_any="p", openout_any="p", TEXMFVAR=os.path.join(args.work, "texmf-var"))
    compiled = pdflatex(folder, env)
    pdf = os.path.join(folder, "cv.pdf")
    log = open(os.path.join(folder, "cv.log"), encoding="latin-1").read() if os.path.exists(
        os.path.join(folder, "cv.log")) else ""
    if not compiled or not os.path.exists(pdf):
        error = re.search(r"^!.*$", log, re.M)
        return label, [f"does not compile{': ' + error.group(0) if error else ''}"]
    problems = []
    pages = re.search(r"Output written on cv.pdf \((\d+) page", log)
    if not pages or int(pages.group(1)) > MAX_PAGES:
        problems.append(f"{pages.group(1) if pages else '?'} pages, at most {MAX_PAGES} allowed")
    problems += log_problems(log)
    expected = expected_words(template, doc)
    for reader, text in read_back(pdf, args.cli).items():
        if text is None:
            problems.append(f"{reader} could not read the PDF")
            continue
        lost = missing_words(expected, text)
        if lost:
            problems.append(f"{reader} does not give back: " + ", ".join(lost[:12]))
    return label + (f", {pages.group(1)} page(s)" if pages else ""), problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--templates", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--photo", required=True)
    parser.add_argument("--work")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", help="comma-separated template names")
    args = parser.parse_args()
    keep = bool(args.work)
    args.work = args.work or tempfile.mkdtemp(prefix="kestrova-stress.")
    names = args.only.split(",") if args.only else TEMPLATES
    failed = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            # Fonts generated on first use are shared through TEXMFVAR; the
            # first document of each template warms them up for the others.
            futures = [pool.submit(check_one, args, t, d, i) for i, d in enumerate(DOCUMENTS) for t in names]
            for future in futures:
                label, problems = future.result()
                if problems:
                    failed += 1
                    print(f"FAIL  stress {label}")
                    for problem in problems:
                        print(f"        {problem}")
                else:
                    print(f"ok    stress {label}")
    finally:
        if not keep:
            shutil.rmtree(args.work, ignore_errors=True)
    total = len(names) * len(DOCUMENTS)
    print(f"stress: {total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
