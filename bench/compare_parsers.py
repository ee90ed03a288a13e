#!/usr/bin/env python3
"""Reference readers of other ecosystems for the benchmarks: Python's own
standard library, measured on the same files. Prints one JSON line:
{"ms": ..., "cpu_ms": ..., "process_cpu_ms": ..., "peak_kb": ..., "count": ..., "what": ...}
(wall and CPU time of the reading, CPU time of the whole process).

  compare_parsers.py m3u FILE          plain line-splitting M3U reader + items
  compare_parsers.py xmltv-tree FILE   ElementTree whole-document reading
  compare_parsers.py xmltv-iter FILE   ElementTree.iterparse, streaming
  compare_parsers.py xmltv-expat FILE  xml.parsers.expat callbacks, streaming
"""
import json
import re
import resource
import sys
import time

ATTR = re.compile(r'([a-zA-Z0-9\-]+)="([^"]*)"')


def m3u(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    entries = []
    title = None
    attrs = {}
    for line in re.split(r"\r?\n", text):
        line = line.strip()
        if not line or line.startswith("#EXTM3U"):
            continue
        if line.startswith("#EXTINF"):
            head, comma, rest = line.partition(",")
            title = rest.strip() if comma else ""
            attrs = {m.group(1).lower(): m.group(2) for m in ATTR.finditer(head)}
            continue
        if line.startswith("#"):
            continue
        if title is not None:
            entries.append((title, line, attrs.get("tvg-id"), attrs.get("tvg-name"),
                            attrs.get("tvg-logo"), attrs.get("group-title")))
            attrs = {}
        title = None
    items = []
    for title, url, tvg_id, tvg_name, logo, group in entries:
        low = url.lower()
        if "/movie/" in low or low.endswith(".mp4") or low.endswith(".mkv"):
            kind = "movie"
        elif "/series/" in low:
            kind = "series"
        else:
            kind = "live"
        stream_id = tvg_id if tvg_id else url
        items.append({
            "id": "source|" + stream_id, "sourceId": "source", "streamId": stream_id,
            "name": title or (tvg_name if tvg_name is not None else "Unnamed"),
            "logoUrl": logo, "streamUrl": url, "categoryId": group, "categoryName": group,
            "kind": kind, "epgChannelId": tvg_id or None,
        })
    return len(items)


def xml_text(element):
    return "".join(element.itertext()).strip() if element is not None else ""


def programme(el, out):
    channel, start, stop = el.get("channel"), el.get("start"), el.get("stop")
    if channel is None or start is None or stop is None:
        return
    title = xml_text(el.find("title"))
    if not title:
        return
    desc = xml_text(el.find("desc")) or None
    cats = [t for t in (xml_text(c) for c in el.findall("category")) if t]
    out.append((channel, title, desc, start.strip(), stop.strip(), cats))


def xmltv_tree(path):
    import xml.etree.ElementTree as ET
    out = []
    for el in ET.parse(path).getroot().iter("programme"):
        programme(el, out)
    return len(out)


def xmltv_iter(path):
    import xml.etree.ElementTree as ET
    out = []
    for _, el in ET.iterparse(path, events=("end",)):
        if el.tag == "programme":
            programme(el, out)
            el.clear()
    return len(out)


def xmltv_expat(path):
    import xml.parsers.expat
    out = []
    state = {"p": None, "field": None, "depth": 0, "text": []}

    def start(name, attrs):
        state["depth"] += 1
        p = state["p"]
        if name == "programme":
            state["p"] = {"a": attrs, "d": state["depth"], "title": None, "desc": None, "cats": []}
        elif p is not None and state["field"] is None and state["depth"] == p["d"] + 1 and \
                name in ("title", "desc", "category"):
            state["field"] = (name, state["depth"])
            state["text"] = []

    def chars(data):
        if state["field"] is not None:
            state["text"].append(data)

    def end(name):
        p = state["p"]
        f = state["field"]
        if f is not None and f[1] == state["depth"]:
            text = "".join(state["text"]).strip()
            if f[0] == "title" and p["title"] is None:
                p["title"] = text
            elif f[0] == "desc" and p["desc"] is None:
                p["desc"] = text
            elif f[0] == "category" and text:
                p["cats"].append(text)
            state["field"] = None
        elif p is not None and p["d"] == state["depth"]:
            a = p["a"]
            if "channel" in a and "start" in a and "stop" in a and p["title"]:
                out.append((a["channel"], p["title"], p["desc"] or None, a["start"], a["stop"], p["cats"]))
            state["p"] = None
        state["depth"] -= 1

    parser = xml.parsers.expat.ParserCreate()
    parser.buffer_text = True
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = chars
    with open(path, "rb") as f:
        parser.ParseFile(f)
    return len(out)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    reader = {"m3u": m3u, "xmltv-tree": xmltv_tree, "xmltv-iter": xmltv_iter, "xmltv-expat": xmltv_expat}[mode]
    began = time.perf_counter()
    began_cpu = time.process_time()
    count = reader(path)
    ms = (time.perf_counter() - began) * 1000.0
    cpu_ms = (time.process_time() - began_cpu) * 1000.0
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print(json.dumps({"ms": ms, "cpu_ms": cpu_ms, "process_cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000.0,
                      "peak_kb": usage.ru_maxrss, "count": count, "what": mode}))


if __name__ == "__main__":
    main()
