#!/bin/sh
# A stand-in app host for the cases: follows the steps of the file named by
# HOST_PLAY, one a line: "<" takes one message line and appends it to the
# file named by HOST_LOG, "> TEXT" writes TEXT as an event line, "! TEXT"
# writes TEXT without a line end and exits, "<<" records messages until the
# program ends the input.
exec 3<"${HOST_PLAY:?}"
while IFS= read -r step <&3 || [ -n "$step" ]; do
  case "$step" in
    "<<") while IFS= read -r msg; do printf '%s\n' "$msg" >>"${HOST_LOG:?}"; done; exit 0 ;;
    "<") IFS= read -r msg || exit 0; printf '%s\n' "$msg" >>"${HOST_LOG:?}" ;;
    "> "*) printf '%s\n' "${step#> }" ;;
    "! "*) printf '%s' "${step#! }"; exit 0 ;;
  esac
done
