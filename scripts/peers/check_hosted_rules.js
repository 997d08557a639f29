// Runs the store's rule cases (tests/fixtures/store_rules_cases.json, the
// rows the embedded store's rule tests run) against a Firestore emulator
// loaded with hosted/firestore.rules, so the hosted rules decide as the
// embedded store's tables do. The emulator is a Java 21 program that
// firebase-tools downloads on first use; where none runs
// (FIRESTORE_EMULATOR_HOST unset) this says so and succeeds. It is a check
// for people, not a test CI counts.
//
// FIRESTORE_EMULATOR_HOST=127.0.0.1:8080 node scripts/peers/check_hosted_rules.js
//
// The file:
//   {"documents": {"<path>": {fields}, ...},      in place before every case
//    "readDocuments": {"<path>": {fields}, ...},  also in place before a get or list
//    "cases": [{"name": "...",
//               "caller": {"uid": "u1", "email": "u1@x.dev"} | null,
//               "path": "Projects/p1",
//               "before": {fields} | null,        the document at "path" first (null: absent)
//               "operation": "get" | "list" | "create" | "update" | "delete",
//               "data": {fields},                 create and update: the whole document after
//               "filters": [[field, op, value], ...], "limit": n,   list
//               "allowed": true | false}, ...]}
"use strict";
const fs = require("fs");
const path = require("path");

const root = path.resolve(__dirname, "..", "..");
const emulatorHost = process.env.FIRESTORE_EMULATOR_HOST || "";

if (!emulatorHost) {
  console.log("skipped: no Firestore emulator (it needs Java 21 and its download)");
  process.exit(0);
}
const [host, portText] = emulatorHost.split(":");
if (host !== "127.0.0.1" && host !== "localhost") {
  console.error(`error: the emulator must run on this machine (FIRESTORE_EMULATOR_HOST=${emulatorHost})`);
  process.exit(2);
}

function load(name) {
  try {
    return require(name);
  } catch (error) {
    console.error(`error: ${name} is not installed in scripts/peers (npm install there): ${error.message}`);
    process.exit(1);
  }
}

function readCases() {
  const file = path.join(root, "tests", "fixtures", "store_rules_cases.json");
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (error) {
    console.error(`error: ${file} cannot be read: ${error.message}`);
    process.exit(1);
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    console.error(`error: ${file} is not valid JSON: ${error.message}`);
    process.exit(1);
  }
}

function operationOf(db, testCase) {
  const { doc, collection, query, where, limit, getDoc, getDocs, setDoc, deleteDoc } =
    load("firebase/firestore");
  switch (testCase.operation) {
    case "get":
      return getDoc(doc(db, testCase.path));
    case "list": {
      const constraints = (testCase.filters || []).map(([field, op, value]) => where(field, op, value));
      if (testCase.limit !== undefined) constraints.push(limit(testCase.limit));
      return getDocs(query(collection(db, testCase.path), ...constraints));
    }
    case "create":
    case "update":
      return setDoc(doc(db, testCase.path), testCase.data || {});
    case "delete":
      return deleteDoc(doc(db, testCase.path));
    default:
      throw new Error(`unknown operation ${testCase.operation}`);
  }
}

async function main() {
  const testing = load("@firebase/rules-unit-testing");
  const { doc, setDoc } = load("firebase/firestore");
  const rules = fs.readFileSync(path.join(root, "hosted", "firestore.rules"), "utf8");
  const environment = await testing.initializeTestEnvironment({
    projectId: "demo-orvane-rules",
    firestore: { host, port: Number(portText), rules },
  });
  const file = readCases();
  const cases = file.cases || [];
  let differing = 0;
  for (const [index, testCase] of cases.entries()) {
    const reads = testCase.operation === "get" || testCase.operation === "list";
    const documents = { ...file.documents, ...(reads ? file.readDocuments : {}) };
    if ("before" in testCase) {
      if (testCase.before === null) delete documents[testCase.path];
      else documents[testCase.path] = testCase.before;
    }
    await environment.clearFirestore();
    await environment.withSecurityRulesDisabled(async (context) => {
      const db = context.firestore();
      for (const [documentPath, fields] of Object.entries(documents))
        await setDoc(doc(db, documentPath), fields);
    });
    const context = testCase.caller
      ? environment.authenticatedContext(testCase.caller.uid, testCase.caller.email ? { email: testCase.caller.email } : {})
      : environment.unauthenticatedContext();
    let allowed = true;
    try {
      await operationOf(context.firestore(), testCase);
    } catch (error) {
      if (error.code !== "permission-denied") throw error;
      allowed = false;
    }
    if (allowed !== testCase.allowed) {
      differing += 1;
      console.log(`case ${index + 1}, ${testCase.name} (${testCase.operation} ${testCase.path}): the hosted rules ` +
                  `${allowed ? "allow" : "refuse"} what the embedded store ${testCase.allowed ? "allows" : "refuses"}`);
    }
  }
  await environment.cleanup();
  console.log(`${cases.length - differing} of ${cases.length} cases decided alike`);
  process.exit(differing === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(`error: ${error.stack || error}`);
  process.exit(1);
});
