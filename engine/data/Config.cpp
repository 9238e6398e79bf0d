/*
 * Turns a JSON document into an object of the class its "$type" names. Read does the shared work:
 * it resolves and checks the class, creates the object and has the class fill its fields.
 * ParseErased, for text, and LoadConfigFile, for files, build on it but are stricter: on any new
 * error they return null instead of a partly read object.
 */
#include "engine/data/Config.h"

namespace stage {

ConfigDocument ConfigAssets::Read(const Json& document, const ClassInfo* expected,
                                  ReadContext& context) {
    std::string expectedName = expected ? expected->Name : "config asset";
    if (!document.is_object()) {
        context.Mismatch(Str("an object whose \"$type\" names a ", expectedName), document);
        return {};
    }
    auto typeField = document.find("$type");
    if (typeField == document.end()) {
        context.Error(Str("missing \"$type\": a content file names its class at the top (",
                          expected ? Str("\"$type\": \"", expected->Name, "\"") : "a class name",
                          ")"));
        return {};
    }
    const ClassInfo* type = nullptr;
    {
        // The scope covers only the checks of the class name and has ended before ReadFields runs.
        PointerScope scope(context, "$type");
        if (!typeField->is_string()) {
            context.Mismatch("a class name (string)", *typeField);
            return {};
        }
        const std::string& name = typeField->get_ref<const std::string&>();
        type = Records::Find(name);
        if (!type) {
            context.Error(Str("unknown \"$type\" \"", name, "\": no such class is registered"));
            return {};
        }
        if (expected && !type->IsA(expected->Key)) {
            context.Error(Str("\"$type\" \"", name, "\" is not a kind of ", expected->Name));
            return {};
        }
        // Create is called below without another test, so a class that has none must be turned
        // away here.
        if (!type->Create) {
            context.Error(
                Str("\"$type\" \"", name, "\" ",
                    type->IsBehaviour() ? "is a behaviour; it lives in templates" : "is abstract",
                    ", not a config asset"));
            return {};
        }
    }
    static constexpr std::string_view kReserved[] = {"$schema"};
    ConfigDocument out{type, type->Create()};
    type->ReadFields(out.Object.get(), document, context, kReserved);
    return out;
}

std::shared_ptr<void> ConfigAssets::ParseErased(std::string_view text, const std::string& file,
                                                const ClassInfo& expected,
                                                std::vector<DataError>& errors) {
    // The caller's list may already hold errors, so success means it did not grow: 2 before and 2
    // after passes, 3 after gives null.
    size_t before = errors.size();
    std::optional<Json> document = ParseJson(text, file, errors);
    if (!document) return nullptr;
    ReadContext context(file, errors);
    ConfigDocument read = Read(*document, &expected, context);
    if (!read.Object || errors.size() != before) return nullptr;
    // Shares ownership with read.Object but points at its expected part, whose address can differ
    // under inheritance; Parse casts this erased pointer straight to T and relies on that.
    return std::shared_ptr<void>(read.Object, read.Type->CastTo(expected.Key, read.Object.get()));
}

std::shared_ptr<void> LoadConfigFile(const ClassInfo& expected, const AssetFile& file,
                                     ConfigCheck check) {
    std::vector<DataError> errors;
    std::string name = file.File.generic_string();
    std::shared_ptr<void> object;
    if (std::optional<Json> document = ReadJsonFile(name, errors)) {
        ReadContext context(name, errors);
        ConfigDocument read = ConfigAssets::Read(*document, &expected, context);
        if (read.Object && errors.empty()) {
            object = std::shared_ptr<void>(read.Object,
                                           read.Type->CastTo(expected.Key, read.Object.get()));
            if (check) check(object.get(), name, errors);
        }
    }
    // The game never runs on a half-loaded asset: any error and the asset loads as none.
    for (DataError& error : errors)
        ReportDataError(std::move(error));
    // Moving the errors out left the vector's size unchanged, so empty() still tells whether there
    // were any.
    return errors.empty() ? object : nullptr;
}

}  // namespace stage
