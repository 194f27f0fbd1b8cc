#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>

// The manifest as TX2 text, built from one tag query per group, each bound to the manifest's id.
// Both managers build it alike: `ambiente` is the environment letter of the manager's label
// ("P" or "H", letraAmbiente), which decides the technical notes in force.

// The technical-note switches of one manifest (1 when the note is in force, else 0).
struct NotasTecnicasMDFe
{
    int NT_2021_001 = 0;
    int NT_2021_002 = 0;
    int NT_2022_001 = 0;
};
NotasTecnicasMDFe notasTecnicasMDFe(int id_mdfe, const QString& ambiente);

// The CSRT of the responsible technician: a secret shared with the tax authority, never stored in
// the database. The environment variable MDFE_CSRT, else the key ResponsavelTecnico/CSRT of
// "mdfe.ini" in the host's folder; empty when neither is set.
QString csrtResponsavelTecnico();
// Base64 of the SHA-1 digest of the CSRT followed by the 44-digit access key (28 characters).
QString calcularHashCSRT(const QString& csrt, const QString& chave);

// What a manifest is sent under, decided before it is built: the access key of its release with
// the issue mode's digit and the year and month of dhEmi (check digit recomputed; the random code
// is the release's), and dhEmi, the real instant of DATA_EMISSAO in the emitter state's zone. An
// empty key when the manifest has none.
struct EmissaoMDFe
{
    QString chave;
    QString dhEmi;
    int formaEmissao = 1;
};
EmissaoMDFe prepararEmissaoMDFe(int id_mdfe, int formaEmissao);
// A key of 44 digits with another issue mode and the year and month of `dhEmi`; any other text as
// it is.
QString chaveParaEmissao(const QString& chave, int formaEmissao, const QString& dhEmi);

// Builds the manifest `mdfe.id_mdfe` for the issue mode `formaEmissao` into a new `mdfe.MDFe` (no
// "Formato=tx2" line: the send puts it in front), sets `mdfe.chave_acesso` (prepararEmissaoMDFe) and
// stores the text in ARQUIVO_TX2 (a failing store is ignored). Raises "Atenção! A Chave de acesso
// não foi gerada corretamente!" for a manifest without an access key, and when the company sends
// the CSRT hash but no CSRT is configured; database errors propagate. Every group query is closed
// again, also after an error. Each payment carries its own components and instalments.
void montarTX2MDFe(TMDFe& mdfe, qint64 lote, const QString& ambiente, int formaEmissao = 1);

// The groups whose builders the other documents' builders share the shape of; each appends to
// `mdfe.MDFe`.
void incluirGrupoCIOT(TMDFe& mdfe);
// Only when the manifest has neither a CIOT with registration and responsible CNPJ nor a toll
// voucher; contract number and global value only with technical note 2022.001 in force.
void incluirGrupoContratante(TMDFe& mdfe, const QString& ambiente);
// Each insurance with its non-blank endorsement numbers nested before its closing line.
void incluirGrupoSeguro(TMDFe& mdfe);
