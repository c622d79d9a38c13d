/* SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
 * SPDX-License-Identifier: GPL-2.0-or-later */
/* parvonite._ids: libparvonite-ids for Python. A Record holds the library's record and makes its
 * attributes when asked, so that converting many identifiers costs one object each. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <parvonite/ids.h>
#include <stddef.h>
#include <string.h>

/* Gives Python two ways into pv_convert: convert raises on a text that is no identifier, while
   convert_all returns an iterator that yields the error object in its place. Both go through
   convert_one, which runs the library on a record on the stack and copies what is kept into a
   Record. Attributes are built when read: a member comes back as a view that holds a reference to
   its Record and points into it. The types, the exception, the kind strings and the free lists
   live in the module's state, filled by module_exec and reached from an object through its type. */
#define FREE_LIST_CAPACITY 64

/* One for each module object. Python zeroes it before module_exec runs, so after a failure
   half-way the fields not yet set are NULL and module_clear can pass over them. */
typedef struct module_state {
    PyTypeObject* record_type;
    PyTypeObject* esn_type;
    PyTypeObject* pseudo_esn_type;
    PyTypeObject* meid_type;
    PyTypeObject* imei_type;
    PyTypeObject* eid_type;
    PyTypeObject* convert_all_type;
    PyObject* error;                  /* IdentifierError */
    /* Indexed by pv_kind, so a kind added after PV_KIND_EID needs the array and the names in
       module_exec to grow together. */
    PyObject* kinds[PV_KIND_EID + 1]; /* "ESN", ... as str, made once */
    /* Records and views freed, kept for the next ones: a program converting a list makes and
     * drops one of each for every identifier, and reusing them costs less than the allocator. */
    void* free_records[FREE_LIST_CAPACITY];
    /* Entries below the count are bare memory, their references already dropped; entries from the
       count on mean nothing. */
    int free_record_count;
    void* free_views[FREE_LIST_CAPACITY];
    int free_view_count;
} module_state;

/* What a Record keeps of the library's record: all but the input, which is the object given, and
 * the error, which a Record never has. Small enough for Python's own allocator. */
typedef struct kept_record {
    pv_kind kind;
    unsigned members;
    pv_esn esn;
    pv_meid meid;
    pv_esn pseudo_esn;
    pv_imei imei;
    pv_eid eid;
    /* Must be the size of pv_record's note, because convert_one copies by the size of this one. */
    char note[32];
} kept_record;

typedef struct record_object {
    PyObject_HEAD PyObject* input; /* the object given: str or bytes */
    kept_record record;
} record_object;

/* A member of a record (record.esn, record.meid...): a view of its fields in the record. */
typedef struct view_object {
    PyObject_HEAD record_object* owner;
    /* Points inside owner, so it holds good only while the view keeps its reference to owner. */
    const char* fields; /* where the member starts in the owner's record */
} view_object;

typedef struct convert_all_object {
    PyObject_HEAD PyObject* iterator;
    /* Borrowed. The object holds its type and the type holds the module, so the state outlives the
       iterator. */
    module_state* state;
} convert_all_object;

/* Works for types made by PyType_FromModuleAndSpec. None of them sets Py_TPFLAGS_BASETYPE, so an
   object's type is exactly one of these and never a subclass without module state. */
static module_state* state_of_type(PyTypeObject* type) {
    return (module_state*)PyType_GetModuleState(type);
}

/* An object of type from a free list, or newly allocated; NULL with MemoryError set. */
static PyObject* new_object(void** free_list, int* count, PyTypeObject* type, size_t size) {
    /* The last one freed is reused first. List and count change without a lock, so the caller must
       hold the GIL. Every object on a list must have the same size, which is why records and views
       have one each. */
    if (*count > 0) {
        PyObject* object = (PyObject*)free_list[--*count];
        return PyObject_Init(object, type); /* takes a reference to the type, as PyObject_New */
    }
    /* Only the header is set, here as on reuse. The fields hold garbage until the caller fills
       them, which must happen before anything can drop the object. */
    PyObject* object = (PyObject*)PyObject_Malloc(size);
    if (object == NULL)
        return PyErr_NoMemory();
    return PyObject_Init(object, type);
}

/* Frees an object's memory onto a free list when there is room. */
static void free_object(void** free_list, int* count, void* object) {
    /* With 64 kept, the next one freed goes back to the allocator. */
    if (*count < FREE_LIST_CAPACITY)
        free_list[(*count)++] = object;
    else
        PyObject_Free(object);
}

/* Measures up to the null, so the text must be terminated; PyUnicode_FromStringAndSize decodes it
   as UTF-8. */
static PyObject* text_of(const char* text) {
    return PyUnicode_FromStringAndSize(text, (Py_ssize_t)strlen(text));
}

/* The bytes of a str (as UTF-8) or bytes object; -1 with an exception set for anything else.
 * A str that cannot be encoded (lone surrogates) is not text, as the library sees it. */
static int bytes_of(PyObject* input, const char** text, Py_ssize_t* length, int* not_text) {
    *not_text = 0;
    /* The UTF-8 form is cached inside the str, so text is borrowed and good only while input
       lives. */
    if (PyUnicode_Check(input)) {
        *text = PyUnicode_AsUTF8AndSize(input, length);
        if (*text == NULL) {
            /* Only a failure to encode counts as not text; another one, such as running out of
               memory, stays set and is passed on. */
            if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
                return -1;
            PyErr_Clear();
            *not_text = 1;
        }
        /* Also reached with not_text set, when text is NULL, so callers must look at not_text
           before using text. */
        return 0;
    }
    if (PyBytes_Check(input)) {
        *text = PyBytes_AS_STRING(input);
        *length = PyBytes_GET_SIZE(input);
        return 0;
    }
    PyErr_Format(PyExc_TypeError, "an identifier is str or bytes, not %.100s",
                 Py_TYPE(input)->tp_name);
    return -1;
}

/* Builds the exception without raising it, so that convert can raise it and convert_all can yield
   it. If the input attribute cannot be set, the half-made error is dropped and NULL returned. */
static PyObject* new_error(module_state* state, PyObject* input, const char* reason) {
    PyObject* error = PyObject_CallFunction(state->error, "s", reason);
    if (error != NULL && PyObject_SetAttrString(error, "input", input) != 0)
        Py_CLEAR(error);
    return error;
}

/* A new Record for input, or a new IdentifierError when it does not convert; NULL with an
 * exception set on a failure of Python's. */
static PyObject* convert_one(module_state* state, PyObject* input) {
    const char* text = NULL;
    Py_ssize_t length = 0;
    int not_text = 0;
    if (bytes_of(input, &text, &length, &not_text) != 0)
        return NULL;
    /* The library was never called, so the reason is taken from its table of codes. */
    if (not_text)
        return new_error(state, input, pv_error_text(PV_ERROR_NOT_TEXT));
    pv_record converted;
    /* The reason lies in the stack record, which is fine because new_error makes a str of it
       before this returns. */
    if (pv_convert(text, (size_t)length, &converted) != PV_OK)
        return new_error(state, input, converted.error);
    record_object* record = (record_object*)new_object(
        state->free_records, &state->free_record_count, state->record_type, sizeof(record_object));
    if (record == NULL)
        return NULL;
    /* The Record owns this reference, and record_dealloc gives it back. Nothing after this line
       can fail, so there is no path that has to undo it. */
    Py_INCREF(input);
    record->input = input;
    /* Copied member by member because the two structs differ in layout. A member added to the
       library's record reaches Python only if it is added to kept_record and here. */
    kept_record* kept = &record->record;
    kept->kind = converted.kind;
    kept->members = converted.members;
    kept->esn = converted.esn;
    kept->meid = converted.meid;
    kept->pseudo_esn = converted.pseudo_esn;
    kept->imei = converted.imei;
    kept->eid = converted.eid;
    memcpy(kept->note, converted.note, sizeof kept->note);
    return (PyObject*)record;
}

static PyObject* convert(PyObject* module, PyObject* input) {
    module_state* state = PyModule_GetState(module);
    PyObject* result = convert_one(state, input);
    /* A result that is not a Record is an IdentifierError instance. Comparing exact types is
       enough, as Record cannot be subclassed. */
    if (result != NULL && Py_TYPE(result) != state->record_type) {
        /* Raises the instance itself, with its input attribute. PyErr_SetObject takes its own
           reference, so ours is dropped. */
        PyErr_SetObject(state->error, result);
        Py_DECREF(result);
        return NULL;
    }
    return result;
}

static PyObject* convert_all(PyObject* module, PyObject* iterable) {
    module_state* state = PyModule_GetState(module);
    /* Asked for at once, so something that cannot be iterated raises at the call and not at the
       first item. A single str is iterable too and would be converted character by character. */
    PyObject* iterator = PyObject_GetIter(iterable);
    if (iterator == NULL)
        return NULL;
    convert_all_object* self = PyObject_GC_New(convert_all_object, state->convert_all_type);
    if (self == NULL) {
        /* The iterator has no owner yet, so it must be released by hand. */
        Py_DECREF(iterator);
        return NULL;
    }
    self->iterator = iterator;
    self->state = state;
    /* Tracked only once both fields are set, since the collector may traverse the object from here
       on. */
    PyObject_GC_Track(self);
    return (PyObject*)self;
}

static PyObject* convert_all_next(convert_all_object* self) {
    PyObject* input = PyIter_Next(self->iterator);
    /* NULL without an exception is the normal end, and with one it is the iterable's failure; both
       are passed on unchanged. */
    if (input == NULL)
        return NULL;
    /* A text that does not convert comes back as an ordinary item and the iteration goes on. NULL
       is left for Python's own failures and for an item that is neither str nor bytes, which
       raises TypeError. */
    PyObject* result = convert_one(self->state, input);
    Py_DECREF(input);
    return result;
}

static int convert_all_traverse(convert_all_object* self, visitproc visit, void* arg) {
    /* An instance of a heap type holds a reference to its type, so the collector has to be shown
       it. */
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(self->iterator);
    return 0;
}

static int convert_all_clear(convert_all_object* self) {
    Py_CLEAR(self->iterator);
    return 0;
}

static void convert_all_dealloc(convert_all_object* self) {
    PyTypeObject* type = Py_TYPE(self);
    /* Must come first, so that the collector cannot visit the object while it is being taken
       apart. */
    PyObject_GC_UnTrack(self);
    convert_all_clear(self);
    PyObject_GC_Del(self);
    /* Last, because the type's own dealloc function is still running; the pointer was saved above
       since self is gone by now. */
    Py_DECREF(type);
}

static void record_dealloc(record_object* self) {
    PyTypeObject* type = Py_TYPE(self);
    /* Fetched while the type is still held. Dropping the type may release the last reference to
       the module, and the state with it, so free_object also has to run before that. */
    module_state* state = state_of_type(type);
    Py_XDECREF(self->input);
    free_object(state->free_records, &state->free_record_count, self);
    Py_DECREF(type);
}

static PyObject* record_kind(record_object* self, void* closure) {
    (void)closure;
    /* Hands out the shared string with a new reference, so reading kind makes no object. */
    PyObject* kind = state_of_type(Py_TYPE(self))->kinds[self->record.kind];
    Py_INCREF(kind);
    return kind;
}

static PyObject* record_input(record_object* self, void* closure) {
    (void)closure;
    Py_INCREF(self->input);
    return self->input;
}

/* The members, in the order of the JSON object: the flag that says a record has it, where it is
 * in the record, and the type of its view. */
enum member { member_esn, member_meid, member_pseudo_esn, member_imei, member_eid };
/* The position is the enum value above, and member_fields and member_names below use the same
   index, so all of them must keep one order. */
static const struct {
    unsigned flag;
    size_t offset;
    /* An offset and not a pointer, because the types are made at run time, separately for each
       module object. */
    size_t type; /* offset in module_state */
} members[] = {
    {PV_HAS_ESN, offsetof(kept_record, esn), offsetof(module_state, esn_type)},
    {PV_HAS_MEID, offsetof(kept_record, meid), offsetof(module_state, meid_type)},
    {PV_HAS_PSEUDO_ESN, offsetof(kept_record, pseudo_esn), offsetof(module_state, pseudo_esn_type)},
    {PV_HAS_IMEI, offsetof(kept_record, imei), offsetof(module_state, imei_type)},
    {PV_HAS_EID, offsetof(kept_record, eid), offsetof(module_state, eid_type)},
};

static PyObject* record_member(record_object* self, void* closure) {
    /* The getset table stores the enum value itself in the closure pointer; nothing is pointed to. */
    const size_t m = (size_t)closure;
    if ((self->record.members & members[m].flag) == 0)
        Py_RETURN_NONE;
    module_state* state = state_of_type(Py_TYPE(self));
    PyTypeObject* type = *(PyTypeObject**)((char*)state + members[m].type);
    /* Each read makes a new view, so two reads of record.esn give distinct objects over the same
       fields. The view types are equal in size and can share one free list. */
    view_object* view = (view_object*)new_object(state->free_views, &state->free_view_count, type,
                                                 sizeof(view_object));
    if (view == NULL)
        return NULL;
    /* Keeps the fields in place for a view that outlives the caller's own reference to the Record. */
    Py_INCREF(self);
    view->owner = self;
    view->fields = (const char*)&self->record + members[m].offset;
    return (PyObject*)view;
}

static void view_dealloc(view_object* self) {
    PyTypeObject* type = Py_TYPE(self);
    module_state* state = state_of_type(type);
    /* May free the Record as well, if this view was the last to hold it; that memory goes to the
       other free list. */
    Py_XDECREF(self->owner);
    free_object(state->free_views, &state->free_view_count, self);
    Py_DECREF(type);
}

/* A text field of a view; closure is its offset in the member. */
static PyObject* view_text(view_object* self, void* closure) {
    /* For the decimal form of an MEID the closure is 17, past the 15 bytes of hex and the 2 of its
       check digit. */
    return text_of(self->fields + (size_t)closure);
}

static PyObject* esn_manufacturer_code(view_object* self, void* closure) {
    (void)closure;
    return PyLong_FromUnsignedLong(((const pv_esn*)self->fields)->manufacturer_code);
}

static PyObject* esn_note(view_object* self, void* closure) {
    (void)closure;
    /* The flag and the note belong to the whole record, so they are read through owner and not
       through fields. */
    if ((self->owner->record.members & PV_HAS_NOTE) == 0)
        Py_RETURN_NONE;
    return text_of(self->owner->record.note);
}

static PyObject* imei_software_version(view_object* self, void* closure) {
    (void)closure;
    /* Without the flag the field is an empty text, which Python callers see as None instead. */
    if ((self->owner->record.members & PV_HAS_SOFTWARE_VERSION) == 0)
        Py_RETURN_NONE;
    return text_of(((const pv_imei*)self->fields)->software_version);
}

/* The fields of each member in the JSON object's order, as (name, offset) pairs. */
typedef struct field {
    const char* name;
    size_t offset;
} field;
/* The field's C name doubles as its key in the dict, so renaming a field in ids.h changes what
   to_dict returns. */
#define FIELD(type, name)                                                                          \
    { #name, offsetof(type, name) }
/* Text fields only, ended by a NULL name. The manufacturer code is a number and is added by
   set_member_dict. */
static const field esn_fields[] = {FIELD(pv_esn, hex),
                                   FIELD(pv_esn, decimal),
                                   FIELD(pv_esn, amps),
                                   FIELD(pv_esn, tacs),
                                   {NULL, 0}};
static const field meid_fields[] = {FIELD(pv_meid, hex),
                                    FIELD(pv_meid, hex_check_digit),
                                    FIELD(pv_meid, decimal),
                                    FIELD(pv_meid, decimal_check_digit),
                                    {NULL, 0}};
static const field imei_fields[] = {FIELD(pv_imei, number),
                                    FIELD(pv_imei, check_digit),
                                    FIELD(pv_imei, tac),
                                    FIELD(pv_imei, serial_number),
                                    {NULL, 0}};
static const field eid_fields[] = {FIELD(pv_eid, number), FIELD(pv_eid, check_digits), {NULL, 0}};
/* A pseudo-ESN has the same struct as an ESN, hence the same list twice. */
static const field* const member_fields[] = {esn_fields, meid_fields, esn_fields, imei_fields,
                                             eid_fields};
static const char* const member_names[] = {"esn", "meid", "pseudo_esn", "imei", "eid"};

/* The dict takes its own reference to the value, so ours is dropped whether or not the insertion
   worked. */
static int set_text(PyObject* dict, const char* key, const char* text) {
    PyObject* value = text_of(text);
    if (value == NULL)
        return -1;
    const int result = PyDict_SetItemString(dict, key, value);
    Py_DECREF(value);
    return result;
}

/* Reads the kept record directly and makes no views. From the first failure on, result stays
   nonzero and the later steps are skipped, so that inner is released in one place. */
static int set_member_dict(PyObject* dict, const kept_record* record, size_t m) {
    PyObject* inner = PyDict_New();
    if (inner == NULL)
        return -1;
    const char* fields = (const char*)record + members[m].offset;
    int result = 0;
    for (const field* f = member_fields[m]; f->name != NULL && result == 0; ++f)
        result = set_text(inner, f->name, fields + f->offset);
    /* Tests the member and not the struct, so a pseudo-ESN gets neither manufacturer code nor
       note, as in the library's JSON. */
    if (result == 0 && m == member_esn) {
        PyObject* code = PyLong_FromUnsignedLong(record->esn.manufacturer_code);
        /* When the number could not be made, the exception is already set and the NULL must not
           reach the dict. */
        result = code == NULL ? -1 : PyDict_SetItemString(inner, "manufacturer_code", code);
        Py_XDECREF(code);
        if (result == 0 && (record->members & PV_HAS_NOTE) != 0)
            result = set_text(inner, "note", record->note);
    }
    /* The key is left out for a plain IMEI, while the attribute of that name gives None. */
    if (result == 0 && m == member_imei && (record->members & PV_HAS_SOFTWARE_VERSION) != 0)
        result = set_text(inner, "software_version", record->imei.software_version);
    if (result == 0)
        result = PyDict_SetItemString(dict, member_names[m], inner);
    Py_DECREF(inner);
    return result;
}

static PyObject* record_to_dict(record_object* self, PyObject* unused) {
    (void)unused;
    PyObject* dict = PyDict_New();
    if (dict == NULL)
        return NULL;
    PyObject* kind = record_kind(self, NULL);
    /* Both branches must end with a reference of our own, hence the Py_INCREF inside the
       expression. Bytes become str so that the dict matches the JSON; only bytes that the library
       took as text get this far. */
    PyObject* input = PyBytes_Check(self->input)
                          ? PyUnicode_DecodeUTF8(PyBytes_AS_STRING(self->input),
                                                 PyBytes_GET_SIZE(self->input), "replace")
                          : (Py_INCREF(self->input), self->input);
    int result = input == NULL ? -1 : 0;
    if (result == 0)
        result = PyDict_SetItemString(dict, "kind", kind);
    if (result == 0)
        result = PyDict_SetItemString(dict, "input", input);
    Py_DECREF(kind);
    Py_XDECREF(input);
    /* Dicts keep insertion order, so the table's order is the order of the keys. An IMEI has three
       flags set here and gets meid, pseudo_esn and imei. */
    for (size_t m = 0; m < sizeof members / sizeof members[0] && result == 0; ++m) {
        if ((self->record.members & members[m].flag) != 0)
            result = set_member_dict(dict, &self->record, m);
    }
    /* A dict filled in part is never returned; the NULL goes with the exception already set. */
    if (result != 0)
        Py_CLEAR(dict);
    return dict;
}

static PyObject* record_repr(record_object* self) {
    PyObject* kind = record_kind(self, NULL);
    /* The kind is printed bare and the input as its repr, so that blanks and bytes can be told
       apart from plain text. */
    PyObject* repr = PyUnicode_FromFormat("<parvonite.Record %U %R>", kind, self->input);
    Py_DECREF(kind);
    return repr;
}

static PyObject* view_repr(view_object* self) {
    /* The type name carries the module, as in parvonite.Esn. The input shown is the whole
       Record's, not the view's own fields. */
    return PyUnicode_FromFormat("<%s of %R>", Py_TYPE(self)->tp_name, self->owner->input);
}

/* No setter is given, so the attributes are read-only. The cast is needed because the getters take
   their own struct in place of PyObject. */
#define GET(name, function, closure, doc)                                                          \
    { name, (getter)function, NULL, doc, (void*)(closure) }
/* Takes the attribute's name and the offset from one field name, so the two cannot drift apart. */
#define TEXT(type, name, doc) GET(#name, view_text, offsetof(type, name), doc)

static PyGetSetDef record_getset[] = {
    GET("kind", record_kind, 0, "What the input was given as: ESN, MEID, IMEI, IMEISV or EID."),
    GET("input", record_input, 0, "The input as given, blanks included."),
    GET("esn", record_member, member_esn, "An ESN's notations, or None."),
    GET("meid", record_member, member_meid,
        "An MEID's forms and check digits (of an MEID, IMEI or IMEISV), or None."),
    GET("pseudo_esn", record_member, member_pseudo_esn, "An MEID's pseudo-ESN, or None."),
    GET("imei", record_member, member_imei,
        "The IMEI of an MEID whose digits are all decimal, or None."),
    GET("eid", record_member, member_eid, "An EID's number and check digits, or None."),
    {NULL, NULL, NULL, NULL, NULL}};

static PyMethodDef record_methods[] = {
    {"to_dict", (PyCFunction)record_to_dict, METH_NOARGS,
     "The record as the JSON object esnconv writes, without its line member."},
    {NULL, NULL, 0, NULL}};

static PyGetSetDef esn_getset[] = {
    TEXT(pv_esn, hex, "8 upper-case hex digits."),
    TEXT(pv_esn, decimal, "11 decimal digits."),
    TEXT(pv_esn, amps, "MMM/SSSSSSSS."),
    TEXT(pv_esn, tacs, "XX/WW/UU/TTTTT."),
    GET("manufacturer_code", esn_manufacturer_code, 0, "0 to 255."),
    GET("note", esn_note, 0, "'pseudo-ESN, not unique' for manufacturer code 128, else None."),
    {NULL, NULL, NULL, NULL, NULL}};
/* Kept apart from esn_getset because a pseudo-ESN offers no manufacturer_code and no note. */
static PyGetSetDef pseudo_esn_getset[] = {TEXT(pv_esn, hex, "8 upper-case hex digits."),
                                          TEXT(pv_esn, decimal, "11 decimal digits."),
                                          TEXT(pv_esn, amps, "MMM/SSSSSSSS."),
                                          TEXT(pv_esn, tacs, "XX/WW/UU/TTTTT."),
                                          {NULL, NULL, NULL, NULL, NULL}};
static PyGetSetDef meid_getset[] = {
    TEXT(pv_meid, hex, "14 upper-case hex digits."),
    TEXT(pv_meid, hex_check_digit, "The check digit of the hex form."),
    TEXT(pv_meid, decimal, "18 decimal digits."),
    TEXT(pv_meid, decimal_check_digit, "The check digit of the decimal form."),
    {NULL, NULL, NULL, NULL, NULL}};
static PyGetSetDef imei_getset[] = {
    TEXT(pv_imei, number, "15 digits, the check digit last."),
    TEXT(pv_imei, check_digit, "The check digit."),
    TEXT(pv_imei, tac, "The type allocation code, 8 digits."),
    TEXT(pv_imei, serial_number, "6 digits."),
    GET("software_version", imei_software_version, 0, "An IMEISV's 2 digits, or None."),
    {NULL, NULL, NULL, NULL, NULL}};
static PyGetSetDef eid_getset[] = {TEXT(pv_eid, number, "32 digits."),
                                   TEXT(pv_eid, check_digits, "The last 2 digits."),
                                   {NULL, NULL, NULL, NULL, NULL}};

static PyType_Slot record_slots[] = {
    {Py_tp_dealloc, (void*)record_dealloc},
    {Py_tp_getset, record_getset},
    {Py_tp_methods, record_methods},
    {Py_tp_repr, (void*)record_repr},
    {Py_tp_doc, (void*)"An identifier converted into all its notations."},
    {0, NULL}};
/* Instantiation from Python is barred because convert_one is what fills the fields; a Record made
   by calling the type would have no input for the getters to return. */
static PyType_Spec record_spec = {"parvonite.Record", sizeof(record_object), 0,
                                  Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION |
                                      Py_TPFLAGS_IMMUTABLETYPE,
                                  record_slots};

/* Makes name_slots and name_spec, the latter used in module_exec. Each view type must keep the
   size of view_object, since freed views of any of them are reused for the others. */
#define VIEW_SPEC(name, getset, doc)                                                               \
    static PyType_Slot name##_slots[] = {{Py_tp_dealloc, (void*)view_dealloc},                     \
                                         {Py_tp_getset, getset},                                   \
                                         {Py_tp_repr, (void*)view_repr},                           \
                                         {Py_tp_doc, (void*)doc},                                  \
                                         {0, NULL}};                                               \
    static PyType_Spec name##_spec = {"parvonite." #name, sizeof(view_object), 0,                  \
                                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION |     \
                                          Py_TPFLAGS_IMMUTABLETYPE,                                \
                                      name##_slots}
VIEW_SPEC(Esn, esn_getset, "An ESN in its four notations.");
VIEW_SPEC(PseudoEsn, pseudo_esn_getset, "An MEID's pseudo-ESN in the four ESN notations.");
VIEW_SPEC(Meid, meid_getset, "An MEID in hex and decimal, with their check digits.");
VIEW_SPEC(Imei, imei_getset, "An IMEI and its parts.");
VIEW_SPEC(Eid, eid_getset, "An EID and its check digits.");

/* The object is its own iterator, so it can be walked once only. */
static PyType_Slot convert_all_slots[] = {
    {Py_tp_dealloc, (void*)convert_all_dealloc}, {Py_tp_traverse, (void*)convert_all_traverse},
    {Py_tp_clear, (void*)convert_all_clear},     {Py_tp_iter, (void*)PyObject_SelfIter},
    {Py_tp_iternext, (void*)convert_all_next},   {0, NULL}};
/* Collected by the garbage collector because the caller's iterator may refer back to this object.
   The flag goes together with PyObject_GC_New and PyObject_GC_Del. */
static PyType_Spec convert_all_spec = {"parvonite.ConvertAll", sizeof(convert_all_object), 0,
                                       Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC |
                                           Py_TPFLAGS_DISALLOW_INSTANTIATION |
                                           Py_TPFLAGS_IMMUTABLETYPE,
                                       convert_all_slots};

static int module_exec(PyObject* module) {
    module_state* state = PyModule_GetState(module);
    /* Not static: the entries point into the state of the module being set up, which differs from
       one module object to the next. */
    const struct {
        PyType_Spec* spec;
        PyTypeObject** type;
        const char* name; /* in the module, or NULL */
    } types[] = {
        {&record_spec, &state->record_type, "Record"},
        {&Esn_spec, &state->esn_type, "Esn"},
        {&PseudoEsn_spec, &state->pseudo_esn_type, "PseudoEsn"},
        {&Meid_spec, &state->meid_type, "Meid"},
        {&Imei_spec, &state->imei_type, "Imei"},
        {&Eid_spec, &state->eid_type, "Eid"},
        {&convert_all_spec, &state->convert_all_type, NULL},
    };
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i) {
        *types[i].type = (PyTypeObject*)PyType_FromModuleAndSpec(module, types[i].spec, NULL);
        /* Nothing is undone here or below; what was made so far is in the state and is released by
           module_clear. */
        if (*types[i].type == NULL)
            return -1;
        /* PyModule_AddObjectRef takes a reference of its own, so the state keeps its type even if
           the name is deleted from the module. ConvertAll has no name and is reached only through
           convert_all. */
        if (types[i].name != NULL &&
            PyModule_AddObjectRef(module, types[i].name, (PyObject*)*types[i].type) != 0)
            return -1;
    }
    /* Derived from ValueError, so callers that catch ValueError catch it too. */
    state->error = PyErr_NewExceptionWithDoc(
        "parvonite.IdentifierError",
        "A text that is not an identifier; its text says why, as esnconv does, and its input "
        "attribute holds the text.",
        PyExc_ValueError, NULL);
    if (state->error == NULL || PyModule_AddObjectRef(module, "IdentifierError", state->error) != 0)
        return -1;
    /* In the order of pv_kind, as record_kind indexes the strings by that value. */
    static const char* const kind_names[] = {"error", "ESN", "MEID", "IMEI", "IMEISV", "EID"};
    for (size_t k = 0; k < sizeof kind_names / sizeof kind_names[0]; ++k) {
        state->kinds[k] = PyUnicode_InternFromString(kind_names[k]);
        if (state->kinds[k] == NULL)
            return -1;
    }
    return PyModule_AddStringConstant(module, "library_version", pv_version());
}

/* The kind strings are left out because a str refers to no other object and cannot be part of a
   cycle. */
static int module_traverse(PyObject* module, visitproc visit, void* arg) {
    module_state* state = PyModule_GetState(module);
    Py_VISIT(state->record_type);
    Py_VISIT(state->esn_type);
    Py_VISIT(state->pseudo_esn_type);
    Py_VISIT(state->meid_type);
    Py_VISIT(state->imei_type);
    Py_VISIT(state->eid_type);
    Py_VISIT(state->convert_all_type);
    Py_VISIT(state->error);
    return 0;
}

/* May run more than once: the fields are NULL and the counts 0 after the first time. */
static int module_clear(PyObject* module) {
    module_state* state = PyModule_GetState(module);
    Py_CLEAR(state->record_type);
    Py_CLEAR(state->esn_type);
    Py_CLEAR(state->pseudo_esn_type);
    Py_CLEAR(state->meid_type);
    Py_CLEAR(state->imei_type);
    Py_CLEAR(state->eid_type);
    Py_CLEAR(state->convert_all_type);
    Py_CLEAR(state->error);
    for (size_t k = 0; k < sizeof state->kinds / sizeof state->kinds[0]; ++k)
        Py_CLEAR(state->kinds[k]);
    /* Freed as bare memory and not with Py_DECREF, since these objects gave up their references
       when they were put on the list. */
    while (state->free_record_count > 0)
        PyObject_Free(state->free_records[--state->free_record_count]);
    while (state->free_view_count > 0)
        PyObject_Free(state->free_views[--state->free_view_count]);
    return 0;
}

static void module_free(void* module) {
    /* Python does not call the clear function when it simply drops a module, so it is done here.
       It also empties the lists of objects freed after an earlier clear by the collector. */
    module_clear(module);
}

static PyMethodDef module_methods[] = {
    {"convert", convert, METH_O,
     "convert(text) -> Record\n\nConverts one identifier (str or bytes); raises IdentifierError "
     "when it does not convert."},
    {"convert_all", convert_all, METH_O,
     "convert_all(iterable) -> iterator\n\nConverts each identifier of iterable, yielding a "
     "Record or an IdentifierError for each."},
    {NULL, NULL, 0, NULL}};

/* With an exec slot Python creates the module itself and then runs module_exec on it, which is
   what gives each module object a state of its own. */
static PyModuleDef_Slot module_slots[] = {{Py_mod_exec, (void*)module_exec}, {0, NULL}};

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "parvonite._ids",
    "ESN, MEID, IMEI, IMEISV and EID identifiers converted into all their notations.",
    sizeof(module_state),
    module_methods,
    module_slots,
    module_traverse,
    module_clear,
    module_free};

PyMODINIT_FUNC PyInit__ids(void) {
    /* Returns the definition and not a module; the types do not exist until module_exec has run. */
    return PyModuleDef_Init(&module_def);
}
