// tcadif's verdicts on an ADIF file, printed as JSON: what ADIF.parse() does
// with the whole file (its users get every record or none), and record by
// record, each record's text read alone, whether tcadif takes it and the
// fields it reads (and those it was handed, "raw"). The records' byte ranges come from the caller (a JSON
// file of [start, end] pairs), so that one record's damage cannot move the
// next one's verdict.
//   node tcadif_verdicts.js FILE.adi RANGES.json
'use strict';

const fs = require('fs');
const ADIF = require('tcadif/lib/ADIF');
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

// The blocks of a text as tcadif's reader cuts them, with their verdicts.
function blocks(text) {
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
            else out.records.push(Object.assign(verdict(() => new QSO(block)), { raw: block }));
        } else {
            fields.push(field.toEntry());
        }
    }
    return out;
}

const bytes = fs.readFileSync(process.argv[2]);
const ranges = JSON.parse(fs.readFileSync(process.argv[3]));
const text = bytes.toString();  // as tcadif's users read a file: UTF-8
const out = {
    version: require('tcadif/package.json').version,
    parse: null,
    streamed: null,
    records: [],
};
try {
    out.parse = { ok: true, records: ADIF.parse(text).qsos.length };
} catch (e) {
    out.parse = { ok: false, reason: `${e.message}${e.field ? ' ' + e.field : ''}` };
}
const streamed = blocks(text);
// The fields of each record as the whole text's reading cut them, before
// any check: where a length that counts bytes was read as characters.
out.streamed = { header: streamed.header, records: streamed.records.length,
                 raw: streamed.records.map(r => r.raw) };
for (const [start, end] of ranges) {
    const alone = blocks(bytes.subarray(start, end).toString());
    out.records.push(alone.records.length === 1 ? alone.records[0]
        : { ok: false, reason: `read as ${alone.records.length} records`, count: alone.records.length });
}
process.stdout.write(JSON.stringify(out));
