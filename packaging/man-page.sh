#!/bin/sh
# man-page.sh PROGRAM INCLUDE OUTPUT
# Writes the manual page of PROGRAM with help2man from its --help and the sections in INCLUDE.
# Every command that the help lists under "Subcommands:" gets its own part of a COMMANDS section,
# made from that command's --help; the help's "Exit status:" paragraph becomes a section.
set -eu
program=$1 include=$2 output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$include" "$work/include.h2m"

commands=$("$program" --help | awk '/^Subcommands:$/ { listed = 1; next }
                                    listed && /^$/ { exit }
                                    listed && /^  [^ ]/ { print $1 }')
if [ -n "$commands" ]; then
  printf '[COMMANDS]\n' >>"$work/include.h2m"
  for command in $commands; do
    "$program" "$command" --help | awk -v command="$command" '
      function roff(text) {
        gsub(/\\/, "\\e", text)
        gsub(/-/, "\\-", text)
        return text
      }
      function entry() {
        # The help options are the same for every command and stand in OPTIONS.
        if (tag != "" && tag !~ /^(-h,--help|--help-all)$/) printf ".TP\n\\fB%s\\fR\n%s\n", roff(tag), roff(text)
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
      END { entry() }' >>"$work/include.h2m"
  done
fi

help2man --no-info --no-discard-stderr --section=1 --include="$work/include.h2m" --output="$work/page.1" "$program"
sed 's/^\.SS "Exit status:"$/.SH "EXIT STATUS"/' "$work/page.1" >"$output"
