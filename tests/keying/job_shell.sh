#!/bin/bash
# For the Ctrl+Z tests: runs "$@" as a foreground job of a shell with job
# control, as an interactive shell does. Each time the job stops, records
# the terminal's modes in GO.stty, shows "KV_STOPPED <n>" (the n-th stop)
# and brings the job back with fg once the file GO exists (and removes it).
# Usage: job_shell.sh GO PROGRAM [ARGS...]
# (A shell running a script goes away when the job stops again after fg:
# one stop a run.)
go=$1
shift
set -m
"$@"
status=$?
n=0
while [ "$status" = 148 ]; do # 128 + SIGTSTP: stopped
  n=$((n + 1))
  stty -a > "$go.stty"
  printf '\nKV_STOPPED %s\n' "$n"
  while [ ! -e "$go" ]; do sleep 0.05; done
  rm -f "$go"
  fg > /dev/null
  status=$?
done
exit $status
