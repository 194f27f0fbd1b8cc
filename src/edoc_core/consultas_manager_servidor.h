#pragma once

// Lookups of the server-mode manager that its after-authorisation steps call. Every id is bound as
// a parameter.

// Whether a romaneio carries goods to reclassify: an order of it has an item taken from an entry
// product account, whose product's material has an EFD item type, and which has lots read with
// their products.
bool verificarReclassificacaoRomaneio(double sequencial_romaneio);
