#!/usr/bin/env bash
# Fetches the protocol definitions of the hosted document service
# (google.firestore.v1) and the Google API files they import from the npm
# package @google-cloud/firestore (Apache-2.0) into a folder of the build, at
# a pinned version whose archive must match a pinned checksum. The
# google/protobuf files come with the system's protobuf. Works offline when
# npm's cache holds the archive; fails with a clear message otherwise.
#
# Usage: fetch_firestore_protos.sh <destination folder>
# Leaves <destination>/package/build/protos/google/...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/fetch_pinned_npm.sh"

dest="${1:?usage: fetch_firestore_protos.sh <destination folder>}"
p=package/build/protos
orvane_fetch_pinned_npm "${BASH_SOURCE[0]}" @google-cloud/firestore 9.4.1 \
  "sha512-arD6dY7H8G1647OqxHmgxb3m1IYAAoVDm9ev/MW1meQRl1XuaNP8j/aGT5HPHTeaV/8AHZVGeXwOGTovWvIKIA==" \
  "the document service's protocol definitions come" "$dest" \
  $p/google/firestore/v1/aggregation_result.proto $p/google/firestore/v1/bloom_filter.proto \
  $p/google/firestore/v1/common.proto $p/google/firestore/v1/document.proto \
  $p/google/firestore/v1/explain_stats.proto $p/google/firestore/v1/firestore.proto \
  $p/google/firestore/v1/pipeline.proto $p/google/firestore/v1/query.proto \
  $p/google/firestore/v1/query_profile.proto $p/google/firestore/v1/write.proto \
  $p/google/api/annotations.proto $p/google/api/client.proto $p/google/api/field_behavior.proto \
  $p/google/api/http.proto $p/google/api/launch_stage.proto $p/google/api/routing.proto \
  $p/google/rpc/status.proto $p/google/type/latlng.proto package/LICENSE
