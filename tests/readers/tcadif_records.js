// Reads an ADIF file with tcadif, record by record, and prints JSON: whether
// tcadif takes the header, and for each record whether it takes it (with
// the fields it read) or why it refuses it. Record by record, because
// tcadif's whole-file parse stops at the first record it refuses.
'use strict';

const fs = require('fs');
const Field = require('tcadif/lib/Field');
const Header = require('tcadif/lib/Header');
const QSO = require('tcadif/lib/QSO');

function verdict(make) {
    try {
        return { ok: true, fields: make().toObject() };
    } catch (e) {
        return { ok: false, reason: `${e.message}${e.field ? ' ' + e.field : ''}` };
    }
}

let text = fs.readFileSync(process.argv[2]).toString();  // as tcadif's own reader: UTF-8
const out = { header: null, records: [] };
let fields = [];
for (;;) {
    const field = Field.parse(text);
    if (field === null) break;
    text = text.slice(field.bytesConsumed);
    if (field.fieldName === 'EOH' || field.fieldName === 'EOR') {
        const block = Object.fromEntries(fields);
        fields = [];
        if (field.fieldName === 'EOH') out.header = verdict(() => new Header(block));
        else out.records.push(verdict(() => new QSO(block)));
    } else {
        fields.push(field.toEntry());
    }
}
process.stdout.write(JSON.stringify(out));
