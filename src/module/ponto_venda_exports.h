#pragma once

// The point-of-sale API of the module, as the host's point-of-sale screens call it (the kit-mode
// manager's public NFC-e, point-of-sale NF-e and CF-e SAT operations). Texts are NUL-terminated
// UTF-8. Failures propagate as C++ exceptions derived from std::exception, as in module_exports.h.
// Call SetarParametrosEDocNFCe first; LibExit releases what these calls hold.

extern "C" {

// The caller's tape: every progress line, with its colour as 0xRRGGBB. Null: no tape.
struct FitaPDV
{
    void (*linha)(void* contexto, const char* texto, unsigned cor);
    void* contexto;
};

// The result of a consult or a disabling.
struct RetornoPDV
{
    char situacao[16];
    char codigoRetorno[16];
    char protocolo[64];
    char chaveAcesso[64];
    char descricaoRetorno[1024];
};

// tipoConexao: 0 the manager's connection, 1 the host's point-of-sale one (DBXConnection).
// origem: 0 the point of sale, 1 the document manager, 2 the host's sending thread.
void SetarParametrosEDocNFCe(int empresa, int tipoConexao, double sequencialPDV, int origem);

// tipoEnvio: 0 NFC-e, 1 NF-e, 2 CF-e. The issue mode: its code (1 normal, 9 offline...), its name
// ("Normal", "FS-DA", "OFFLINE"...) and the contingency reason.
bool EnviarNFCe(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma, const char* motivo,
                int tipoEnvio);
// The server's reply, without accents; valid until the next call.
const char* ResolverNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio);
bool ReenviarNFCe(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma, const char* motivo,
                  const char* usuario, int tipoEnvio, int docPendente);
double GerarNFCeNumeroLote(int tipoEnvio);
void RegistrarLogNFCe(const char* ocorrencia, const FitaPDV* fita, double idCupom);
void ConsultarNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio, RetornoPDV* retorno);
void CancelarNFCe(double idCupom, const char* chaveAcesso, const char* justificativa, const FitaPDV* fita,
                  const char* usuario, int tipoEnvio);
void DescartarNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio);
void InutilizarNFCe(const char* serie, const char* notaInicial, const char* notaFinal, const char* motivo,
                    bool mostrarExcecao, int tipoEnvio, RetornoPDV* retorno);
void ImprimirNFCe(const char* chaveAcesso, const FitaPDV* fita);
void PreviewNFCe(const char* chaveAcesso, const FitaPDV* fita);
void EnviarEmailNFCe(double idCupom, const char* emails, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio);
void RecuperarXMLNFCe(const char* chaveAcesso, const FitaPDV* fita, double idCupom, int tipoEnvio);

// The server's state (environment, mode 0-5, SCAN and SEFAZ texts) and the mode switches.
void ConsultarStatusNFCe(const FitaPDV* fita, int* modo, RetornoPDV* textos);
void ConsultarStatusNFe(const FitaPDV* fita, int* modo, RetornoPDV* textos);
// The NF-e status reply as the server gave it (empty for an expired certificate), in `*resposta`,
// valid until the next call; it is set before a failure is raised, so the caller keeps what the
// server answered.
void ConsultarStatusNFeParametros(const char** resposta);
void SetarModoManagerNFCe(const char* modo);
void AlterarModoNFeParametros(const char* modo);
void AtualizarTipoEmissaoPDVs(const char* tipoEmissao, int tipoConexao, double codigoEmpresa, const char* motivo,
                              const char* dataContingencia /* "dd/mm/yyyy hh:mm:ss", empty: none */);
void InserirLogTipoEmissao(double sequencialPDV, double tipoEmissao, double idUsuario, double codigoEmpresa,
                           const char* motivo, const char* usuario, const char* contingenciaForma, int tipoConexao);

// The CF-e SAT coupons. The send's result (its failure in descricaoRetorno) goes into `retorno`.
void EnviarCFeSAT(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma, const char* motivo,
                  RetornoPDV* retorno);
bool ReenviarCFe(double idCupom, const FitaPDV* fita, const char* usuario);
void CancelarCFe(double idCupom, const char* chaveAcesso, const char* justificativa, const FitaPDV* fita,
                 const char* usuario);

using SetarParametrosEDocNFCeFunction = void (*)(int, int, double, int);
using EnviarNFCeFunction = bool (*)(double, const FitaPDV*, int, const char*, const char*, int);
using EnviarCFeSATFunction = void (*)(double, const FitaPDV*, int, const char*, const char*, RetornoPDV*);
using CancelarCFeFunction = void (*)(double, const char*, const char*, const FitaPDV*, const char*);
using ConsultarNFCeFunction = void (*)(double, const char*, const FitaPDV*, int, RetornoPDV*);
using ImprimirNFCeFunction = void (*)(const char*, const FitaPDV*);
using CancelarNFCeFunction = void (*)(double, const char*, const char*, const FitaPDV*, const char*, int);
using ConsultarStatusNFeParametrosFunction = void (*)(const char**);
}

// Releases the point-of-sale API's server client (LibExit).
void liberarPontoVenda();
