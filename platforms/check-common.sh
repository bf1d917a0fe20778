# What the structure checks share; `subject` names the binary in their lines.
failed=0

fail() {
    echo "FAILED: $subject: $*"
    failed=1
}

# The words given, sorted, on one line.
sorted() {
    printf '%s\n' $1 | sort | tr '\n' ' '
}

# same_words WHAT FOUND EXPECTED: the two lists hold the same words.
same_words() {
    [ "$(sorted "$2")" = "$(sorted "$3")" ] || fail "$1 $(sorted "$2"), not $(sorted "$3")"
}

finish() {
    [ $failed -eq 0 ] && echo "$subject: structure as expected"
    exit $failed
}
