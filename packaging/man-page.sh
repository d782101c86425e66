#!/bin/sh
# man-page.sh PROGRAM INCLUDE OUTPUT
# Writes the manual page of PROGRAM with help2man from its --help and the sections in INCLUDE.
# The paragraphs of the help that help2man leaves as subsections of OPTIONS become sections of
# their own: "Commands:" (COMMANDS), "Files:" (FILES) and "Exit status:" (EXIT STATUS). Each
# command listed under "Commands:" gets its own part of COMMANDS, made from its own --help.
set -eu
program=$1 include=$2 output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$("$program" --help | awk '/^Commands:$/ { listed = 1; next }
                                    listed && /^$/ { exit }
                                    listed && /^  [^ ]/ { print $1 }')
: >"$work/commands.roff"
for command in $commands; do
  "$program" "$command" --help | awk -v command="$command" '
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      return text
    }
    function entry() {
      # The help options are the same for every command and stand in OPTIONS.
      if (tag != "" && tag !~ /^(-h, --help|--help-all)$/) printf ".TP\n\\fB%s\\fR\n%s\n", roff(tag), roff(text)
      tag = ""
      text = ""
    }
    NR == 1 { summary = $0; next }
    sub(/^Usage: /, "") {
      printf ".SS \"%s\"\n\\fB%s\\fR\n.br\n\\&%s\n", command, roff($0), roff(summary)
      next
    }
    /^  [^ ]/ {
      entry()
      line = substr($0, 3)
      gap = index(line, "  ")
      if (gap == 0) { tag = line; next }
      tag = substr(line, 1, gap - 1)
      text = substr(line, gap)
      sub(/^ +/, "", text)
      next
    }
    /^   +[^ ]/ { sub(/^ +/, ""); text = (text == "" ? "" : text " ") $0; next }
    END { entry() }' >>"$work/commands.roff"
done

help2man --no-info --no-discard-stderr --section=1 --include="$include" --output="$work/page.1" "$program"
awk -v commands="$work/commands.roff" '
  $0 == ".SS \"Commands:\"" { print ".SH COMMANDS"; inCommands = 1; next }
  inCommands && /^\.S[SH] / { while ((getline line < commands) > 0) print line; inCommands = 0 }
  $0 == ".SS \"Files:\"" { print ".SH FILES"; next }
  $0 == ".SS \"Exit status:\"" { print ".SH \"EXIT STATUS\""; next }
  { print }' "$work/page.1" >"$output"
