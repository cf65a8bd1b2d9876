#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs grindle-check --format=sarif on fixtures and checks the SARIF 2.1.0
structure code scanning services read: the tool, its rules, and one result
per diagnostic with a rule, a level, a message and a location."""
import json
import os
import subprocess
import sys
import tempfile

program, testdata = sys.argv[1], sys.argv[2]


def sarif(operand, cwd=None, statuses=(0, 1)):
    run = subprocess.run([program, "--format=sarif", operand], capture_output=True, cwd=cwd)
    assert run.returncode in statuses, (operand, run.returncode, run.stderr)
    return json.loads(run.stdout.decode("ascii")), run


def check_log(log, operand):
    assert log["version"] == "2.1.0", log.get("version")
    assert "$schema" in log
    (run,) = log["runs"]
    driver = run["tool"]["driver"]
    assert driver["name"] == "grindle-check"
    assert driver["version"]
    rule_ids = [r["id"] for r in driver["rules"]]
    assert len(rule_ids) == len(set(rule_ids)), "duplicate rules"
    for rule in driver["rules"]:
        assert rule["shortDescription"]["text"]
        assert rule["fullDescription"]["text"], rule["id"]
        assert rule["help"]["text"] and rule["help"]["markdown"], rule["id"]
        assert rule["defaultConfiguration"]["level"] in ("error", "warning", "note"), rule["id"]
    for result in run["results"]:
        assert result["ruleId"] in rule_ids, result["ruleId"]
        assert rule_ids[result["ruleIndex"]] == result["ruleId"]
        assert result["level"] in ("error", "warning", "note")
        assert result["message"]["text"]
        (location,) = result["locations"]
        physical = location["physicalLocation"]
        assert physical["artifactLocation"]["uri"]
        if "region" in physical:
            assert physical["region"]["startLine"] >= 1
            assert physical["region"]["startColumn"] >= 1
            assert physical["region"]["endColumn"] >= physical["region"]["startColumn"]
        assert result["partialFingerprints"]["kindFileLineHash/v1"]
    (invocation,) = run["invocations"]
    assert invocation["executionSuccessful"] in (True, False)
    return run["results"]


def gnu_count(operand):
    run = subprocess.run([program, operand], capture_output=True)
    return len(run.stdout.splitlines())


for name in ("problems.txt", "long_line.txt", "unreachable.txt", "low"):
    operand = os.path.join(testdata, name)
    log, _ = sarif(operand)
    results = check_log(log, operand)
    assert len(results) == gnu_count(operand), name
    assert results, name

# 8-bit bytes and control characters in a message stay valid JSON: a byte
# above 127 reads as the Latin-1 character of that number.
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "Varnook.ini"), "w") as f:
        f.write("MaxSelectors=600\n")
    with open(os.path.join(folder, "Obits.txt"), "wb") as f:
        f.write(b":Connect\n$N kam \"den\" $X\xfc\\\x01\n")
    log, run = sarif(folder)
    messages = [r["message"]["text"] for r in check_log(log, folder)]
    wanted = "Can't understand $ specifier starting with '$X\xfc\\\x01'"
    assert wanted in messages, messages
    for r in log["runs"][0]["results"]:
        assert r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].endswith("Obits.txt")
    # A folder path with a blank is percent-encoded in the URI.
    spaced = os.path.join(folder, "my defs.txt")
    os.rename(os.path.join(folder, "Obits.txt"), spaced)
    log, _ = sarif(spaced)
    uri = log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
    assert uri.endswith("my%20defs.txt"), uri

    # Text that is UTF-8 comes out as its characters; the URI of an absolute
    # path is a file URI.
    with open(spaced, "wb") as f:
        f.write(b":Connect\n$N kam $X\xc3\xbc\xe2\x82\xac\n")
    log, _ = sarif(spaced)
    (result,) = [r for r in check_log(log, spaced) if r["ruleId"] == "unknown-specifier"]
    assert result["message"]["text"] == "Can't understand $ specifier starting with '$X\u00fc\u20ac'", result
    uri = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
    assert uri.startswith("file:///") and uri.endswith("/my%20defs.txt"), uri

    # A file that cannot be read: status 3, and still a whole log whose run
    # did not succeed, with the failure as a notification.
    missing = os.path.join(folder, "gone.txt")
    log, _ = sarif(missing, statuses=(3,))
    assert check_log(log, missing) == []
    (invocation,) = log["runs"][0]["invocations"]
    assert invocation["executionSuccessful"] is False
    (note,) = invocation["toolExecutionNotifications"]
    assert note["level"] == "error" and "gone.txt" in note["message"]["text"], note

# Each rule's help is its part of docs/checking.md, and its default level
# the level of its findings.
log, _ = sarif(os.path.join(testdata, "problems.txt"))
rules = {r["id"]: r for r in log["runs"][0]["tool"]["driver"]["rules"]}
with open(os.path.join(testdata, "..", "..", "docs", "checking.md"), encoding="utf-8") as f:
    doc = f.read()
assert rules["unreachable-selector"]["help"]["markdown"] in doc
assert rules["unreachable-selector"]["help"]["markdown"].startswith("A selector with messages")
assert "raise `MaxSelectors`" in rules["too-many-selectors"]["help"]["markdown"]
assert rules["stray-line"]["defaultConfiguration"]["level"] == "error"
assert rules["long-line"]["defaultConfiguration"]["level"] == "warning"
assert rules["narrowed-run-only"]["defaultConfiguration"]["level"] == "note"
for result in log["runs"][0]["results"]:
    assert result["level"] == rules[result["ruleId"]]["defaultConfiguration"]["level"], result

# A finding keeps its fingerprint when lines above it come and go; two of
# one kind on equal lines get two; the region ends where the text ends.
with tempfile.TemporaryDirectory() as folder:
    body = ": * * * * * *\n$V died $X\n$V died $X\n$V hit %nope%\n"
    prints = []
    for top in ("", "# a comment\n\n# and another\n"):
        with open(os.path.join(folder, "Obits.txt"), "w") as f:
            f.write(top + body)
        log, _ = sarif(folder)
        results = [r for r in check_log(log, folder) if r["ruleId"] != "settings-file-missing"]
        prints.append(sorted(r["partialFingerprints"]["kindFileLineHash/v1"] for r in results))
        regions = {r["ruleId"]: r["locations"][0]["physicalLocation"]["region"] for r in results}
        assert regions["undefined-substitution"]["startColumn"] == 8, regions
        assert regions["undefined-substitution"]["endColumn"] == 14, regions
    assert prints[0] == prints[1], prints
    assert len(set(prints[0])) == len(prints[0]), prints

# No finding: an empty results list, still a whole log.
examples = os.path.join(testdata, "..", "..", "examples")
log, run = sarif(examples)
assert run.returncode == 0
assert check_log(log, examples) == []
print("SARIF structure ok")
