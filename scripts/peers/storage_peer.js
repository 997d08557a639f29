// Serves the REST layer of the pinned firebase-tools' Storage emulator on
// 127.0.0.1 until stopped. Its rules engine is a Java program fetched on
// first use; here a stand-in takes its place that admits "owner" and every
// caller whose ID token the authentication emulator knows (accounts:lookup),
// and refuses the rest. Prints "listening <port>" once it answers.
//
// node storage_peer.js <project id, demo-...> <port> <accounts base address>
//   accounts base address: http://127.0.0.1:<port>/identitytoolkit.googleapis.com
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

const [projectId, portText, accountsBase] = process.argv.slice(2);
if (!projectId || !projectId.startsWith("demo-") || !portText || !accountsBase) {
  console.error("usage: node storage_peer.js <demo-project> <port> <accounts base address>");
  process.exit(2);
}
const accounts = new URL(accountsBase);
if (accounts.hostname !== "127.0.0.1" && accounts.hostname !== "localhost") {
  console.error("error: the accounts service must be on this machine");
  process.exit(2);
}

// The emulator keeps its blobs under the temporary folder: a folder of its
// own, so peers started side by side never meet there.
const work = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-storage-peer-"));
process.env.TMPDIR = work;
process.env.FIREBASE_CLI_DISABLE_UPDATE_CHECK = "true";
process.env.NO_UPDATE_NOTIFIER = "1";

const storage = "firebase-tools/lib/emulator/storage";
const { StorageEmulator } = require(storage);
const { StorageLayer } = require(`${storage}/files`);
const { createApp } = require(`${storage}/server`);
const { getAdminCredentialValidator } = require(`${storage}/rules/utils`);
const { EmulatorRegistry } = require("firebase-tools/lib/emulator/registry");
const { createDestroyer } = require("firebase-tools/lib/utils");

function isOwner(authorization) {
  return authorization === "Bearer owner" || authorization === "Firebase owner";
}

// The caller's ID token is good when the authentication emulator finds its
// account.
async function knownCaller(authorization) {
  if (!authorization) return false;
  if (isOwner(authorization)) return true;
  const [scheme, token] = authorization.split(" ");
  if (!token || (scheme !== "Bearer" && scheme !== "Firebase")) return false;
  try {
    const reply = await fetch(`${accounts.href.replace(/\/+$/, "")}/v1/accounts:lookup?key=peer`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ idToken: token }),
    });
    if (!reply.ok) return false;
    const body = await reply.json();
    return Array.isArray(body.users) && body.users.length > 0 && !body.users[0].disabled;
  } catch {
    return false;
  }
}

const standInRuleset = {};

class StoragePeer extends StorageEmulator {
  constructor(args) {
    super(args);
    this._rulesManager = {
      start: async () => ({ errors: [], warnings: [] }),
      stop: async () => {},
      getRuleset: () => standInRuleset,
    };
    const validator = {
      validate: (_path, _bucket, _method, _overrides, _project, authorization) => knownCaller(authorization),
    };
    this._storageLayer = new StorageLayer(args.projectId, this._files, this._buckets, validator,
      getAdminCredentialValidator(), this._persistence, this._cloudFunctions);
  }

  async start() {
    const { host, port } = this.getInfo();
    this._app = await createApp(this.args.projectId, this);
    const server = this._app.listen(port, host);
    this.destroyServer = createDestroyer(server);
  }

  async stop() {
    await this._persistence.deleteAll();
    if (this.destroyServer) await this.destroyServer();
  }
}

async function main() {
  const port = Number(portText);
  const peer = new StoragePeer({ projectId, host: "127.0.0.1", port, rules: undefined });
  await EmulatorRegistry.start(peer);
  console.log(`listening ${port}`);
}

function cleanUp() {
  fs.rmSync(work, { recursive: true, force: true });
}

process.on("SIGTERM", () => {
  EmulatorRegistry.stopAll().finally(() => {
    cleanUp();
    process.exit(0);
  });
});
main().catch((error) => {
  console.error(`error: ${error.message}`);
  cleanUp();
  process.exit(1);
});
