#pragma once

// Lookups of the server-mode manager that its after-authorisation steps call. Every id is bound as
// a parameter.

// Whether a romaneio carries goods to reclassify: an order of it has an item taken from an entry
// product account, whose product's material has an EFD item type, and which has lots read with
// their products.
bool verificarReclassificacaoRomaneio(double sequencial_romaneio);

// GERA_DOC_SEM_VALIDADE_FISCAL of the order category of the note's outbound order (1 a document
// without fiscal value); 0 when null or when the note has no such order.
int buscarGeraDocSemValidadeFiscal(int id_nota_fiscal);
