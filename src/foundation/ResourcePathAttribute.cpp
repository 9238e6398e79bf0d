/*
 * Adds the asset type's name to the marker's schema entry.
 */
#include "foundation/ResourcePathAttribute.h"

void ResourcePathAttribute::AddToSchema(stage::Json& schema) const {
    stage::ResourcePathMarker::AddToSchema(schema);
    schema["x-asset-type"] = Type.Name;
}
