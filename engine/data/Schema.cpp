/*
 * Assembles one JSON Schema document out of a hand-written part for templates and parts that
 * SchemaBuilder gives for registered classes. ContentSchema fills the builder's definitions first,
 * then makes one if/then branch per class that a file can have as its "$type", and moves the
 * definitions into the result at the end. The template part repeats by hand the keys and shapes
 * that ParseNode and ParseTransform accept in Template.cpp, so a change to one side needs the same
 * change to the other.
 */
#include "engine/data/Schema.h"

#include <algorithm>

#include "engine/data/Record.h"
#include "engine/data/Template.h"

namespace stage {

namespace {

// The bounds (2, 3) used below let an author leave out z, as ReadVector does when it reads the
// same arrays.
Json VectorSchema(int minItems, int maxItems) {
    return {{"type", "array"},
            {"items", {{"type", "number"}}},
            {"minItems", minItems},
            {"maxItems", maxItems}};
}

Json Described(Json schema, std::string_view description) {
    schema["description"] = description;
    return schema;
}

Json TemplateObjectSchema(SchemaBuilder& builder) {
    Json transform = {
        {"type", "object"},
        {"properties",
         {{"Position", Described(VectorSchema(2, 3), "local position [x, y] or [x, y, z], units")},
          {"Rotation",
           {{"anyOf", {{{"type", "number"}}, VectorSchema(2, 3)}},
            {"description", "degrees about z, or [x, y, z] degrees"}}},
          {"Scale", Described(VectorSchema(2, 3), "local scale; 1: unchanged")}}},
        {"additionalProperties", false},
        {"description", "the object's place relative to its parent"}};
    // Unknown keys are refused below, so a key that ParseNode learns to read must be added here
    // too, or editors will mark it as an error. Children refer back to the TemplateObject
    // definition, which is how the schema covers trees of any depth.
    Json properties = {
        {"Name",
         {{"type", "string"}, {"description", "the object's name, as paths and $ref find it"}}},
        {"Active",
         {{"type", "boolean"},
          {"description", "whether the object starts active"},
          {"default", true}}},
        {"Transform", transform},
        {"Behaviours",
         Described({{"type", "array"}, {"items", builder.BehaviourRef()}},
                   "the behaviours on the object, each by its $type, in creation order")},
        {"Children",
         Described({{"type", "array"}, {"items", {{"$ref", "#/definitions/TemplateObject"}}}},
                   "the objects below this one, in order (in UI a later one draws on top)")},
        {"$template",
         {{"type", "string"},
          {"x-asset-kind", "template"},
          {"description", "an instance of the template at this resource path"}}}};
    // A block whose class is not registered gets no property, which matches ParseNode: it reports
    // such a key as an error.
    for (const auto& [key, className] : Template::Blocks())
        if (const ClassInfo* type = Records::Find(className))
            properties[key] = builder.RecordRef(*type);
    return {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
}

}  // namespace

Json ContentSchema() {
    SchemaBuilder builder;
    // The entry exists as an empty object while TemplateObjectSchema runs, and the next line
    // replaces it with the full schema.
    builder.Definitions()["TemplateObject"] = Json::object();
    builder.Definitions()["TemplateObject"] = TemplateObjectSchema(builder);
    builder.Definitions()["Template"] = {
        {"type", "object"},
        {"properties",
         {{"$type", {{"const", "Template"}}},
          {"$schema", {{"type", "string"}}},
          {"Root", {{"$ref", "#/definitions/TemplateObject"}}}}},
        {"description", "a tree of scene objects, built anew by each instance"},
        {"required", Json::array({"$type", "Root"})},
        {"additionalProperties", false}};

    // Every class that can be a file: "Template", and every concrete record.
    Json names = Json::array({"Template"});
    Json branches = Json::array({{{"if", {{"properties", {{"$type", {{"const", "Template"}}}}}}},
                                  {"then", {{"$ref", "#/definitions/Template"}}}}});
    std::vector<const ClassInfo*> types;
    for (const ClassInfo* type : Records::All())
        if (type->Create) types.push_back(type);
    // Sorting by name keeps the output independent of the order in which Records lists the
    // classes; "Template" stays first because it is already in both arrays.
    std::sort(types.begin(), types.end(),
              [](const ClassInfo* a, const ClassInfo* b) { return a->Name < b->Name; });
    for (const ClassInfo* type : types) {
        names.push_back(type->Name);
        branches.push_back({{"if", {{"properties", {{"$type", {{"const", type->Name}}}}}}},
                            {"then", builder.RecordRef(*type)}});
    }

    Json schema = {{"$schema", "http://json-schema.org/draft-07/schema#"},
                   {"title", "novels content file"},
                   {"type", "object"},
                   {"required", Json::array({"$type"})},
                   {"properties", {{"$type", {{"enum", names}}}}},
                   {"allOf", branches}};
    // Taken after the last use of the builder, because the move empties its definitions.
    schema["definitions"] = std::move(builder.Definitions());
    return schema;
}

}  // namespace stage
