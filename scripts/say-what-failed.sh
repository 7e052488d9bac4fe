# Sourced by the scripts that run under set -e: a command that fails without a word of its own
# (a silent installer's exit code, a query whose errors go to /dev/null) still names itself,
# its script and its line as the script stops. Only where set -e stops the script: a command
# substitution's failure inside a test is the test's to judge.
set -E
trap 'status=$?; [[ $- != *e* ]] || echo "FAIL: ${BASH_SOURCE[0]##*/} line $LINENO: \"$BASH_COMMAND\" exited with $status" >&2' ERR
