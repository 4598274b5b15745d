// The records of kelvor-notes --json, as doc/kelvor-notes.schema.json (format 1) gives them.

export type NoteName =
    | 'version' | 'dbase7' | 'date' | 'code-page' | 'field-names' | 'header-length' | 'record-length'
    | 'field-count' | 'duplicate-names' | 'empty-names' | 'name-characters' | 'lower-case-names'
    | 'unknown-types' | 'numeric-decimals' | 'memo' | 'memo-file' | 'file-size' | 'large-file';

export interface Note {
    name: NoteName;
    text: string;
}

export interface Field {
    number: number;
    name: string;
    name_hex: string;
    type: string;
    type_byte: number;
    type_name: string | null;
    width: number;
    decimals: number;
    offset: number;
}

interface RecordOfAPath {
    format: 1;
    path: string;
    /** The path's bytes in hex, where they are no UTF-8. */
    path_bytes?: string;
}

/** A table that could not be read, and why. */
export interface UnreadRecord extends RecordOfAPath {
    status: 1;
    message: string;
}

export interface TableRecord extends RecordOfAPath {
    status: 0;
    version: { byte: number; name: string | null };
    date: { year: number; month: number; day: number; calendar: string | null };
    records: number;
    header_length: number;
    record_length: number;
    language_driver: { byte: number; code_page: number | null; name: string | null };
    cpg: { name: string; line: string | null } | null;
    name_code_page: number;
    terminated: boolean;
    blocks: number;
    size: number | null;
    fields: Field[];
    notes: Note[];
}

export type NotesRecord = TableRecord | UnreadRecord;

/** A run of kelvor-notes that could not be made: the program's words. */
export class KelvorError extends Error {}

/**
 * The record of each path in turn, as kelvor-notes --json writes it: the
 * program run in this process over the paths a few hundred at a time.
 */
export function notes(paths: Iterable<string | URL> | AsyncIterable<string | URL>): AsyncGenerator<NotesRecord, void, undefined>;
