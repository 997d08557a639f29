# A virtual X server of 1600x1000 with openbox on it, for the scripts that
# start the program as a person would. Sourced, not run.
#
# orvane_start_virtual_display WORK [DISPLAY]: starts both with their logs in
# WORK, on the display given or on a free one, appends their process ids to
# the caller's array `pids`, and exports DISPLAY once openbox owns the screen.
orvane_start_virtual_display() {
  local work="$1" wanted="${2:-}" display
  if [ -n "$wanted" ]; then
    display="$wanted"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
  else
    # The server writes the number of the display it took once it listens.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
      [ -s "$work/display" ] && break
      sleep 0.1
    done
    [ -s "$work/display" ] || { echo "error: the X server did not start." >&2; exit 2; }
    display=":$(tr -d '[:space:]' <"$work/display")"
  fi
  export DISPLAY="$display"
  for _ in $(seq 100); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # openbox owns the screen once it has set its supporting-window property.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
