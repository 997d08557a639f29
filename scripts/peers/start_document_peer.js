// Serves the document service of @firestore-emulator/server on 127.0.0.1
// only (its own start() binds every address of the machine), until stopped.
// A smoke peer: it has no cursors and its commits are not atomic. Prints
// "listening <port>" once it answers.
//
// node start_document_peer.js [port]   (0 or none: a free port)
"use strict";
const { ServerCredentials } = require("@grpc/grpc-js");
const { FirestoreServer } = require("@firestore-emulator/server");

const port = Number(process.argv[2] || 0);
const peer = new FirestoreServer();
peer.server.bindAsync(`127.0.0.1:${port}`, ServerCredentials.createInsecure(), (error, bound) => {
  if (error) {
    console.error(`error: ${error.message}`);
    process.exit(1);
  }
  console.log(`listening ${bound}`);
});
process.on("SIGTERM", () => {
  peer.stop();
  process.exit(0);
});
