#pragma once

#include "edoc_core/fabrica_vizinho.h"

#include <memory>

namespace report {
class Report;
} // namespace report

// The slip operations a document manager asks for after invoicing or from its documents button.
enum class TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

// Which text the duplicate query takes (the documents button chooses it by the company's business
// branch): the standard bills of the notes' receivables; each receivable at its own value, also one
// tied to the order ("MetodoC"); one bill per note without receivables; the receivables drawn against
// the load list's dealer.
enum class ConsultaDuplicata { Padrao, MetodoC, SemTitulo, Marchant };

// The slip form of the billing subsystem (TF_eDocImpressaoBoleto) as both document managers use it:
// created for one slip step, given the company and the "only when none exists yet" choice, asked to
// produce the slips of the notes the manager put in key list 9 (or to show one stored slip), and
// released. The billing subsystem sits above the managers' ground, so it registers its form here
// when the module starts (registrarImpressaoBoleto).
class IImpressaoBoleto
{
public:
    virtual ~IImpressaoBoleto() = default;

    // Empresa: the company of the manager's financial documents.
    virtual void setEmpresa(double empresa) = 0;
    // 0: every title's slip is produced and printed; 1: a title that already has a stored slip is
    // neither printed nor listed again.
    virtual void SetEnviaBoletoApenasSeNaoExistir(int valor) = 0;
    // Produces the slips of the receivables of the notes in key list 9 (and e-mails them with
    // Enviar); opVisualizar shows them for printing. True on success.
    virtual bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar,
                                        bool SomenteLinhaDigitavel) = 0;
    // Writes the title's newest stored slip to a file and opens it (Visualizar) or prints it;
    // false when there is none or anything fails.
    virtual bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) = 0;
    // Q_Duplicata: reopens the trade bills of the notes in key list 8; true when it has rows. The
    // manager previews ppRpDuplicata, laid out from those rows, itself.
    virtual bool abrirDuplicatas() = 0;
    // The text Q_Duplicata opens with from now on (the form starts with the standard one).
    virtual void setConsultaDuplicata(ConsultaDuplicata consulta) = 0;
    virtual report::Report& ppRpDuplicata() = 0;
    // Closes the form's open queries (before the manager releases it).
    virtual void fecharConsultas() = 0;
};

using FabricaImpressaoBoleto = FabricaVizinho<IImpressaoBoleto>::Fabrica;

// Registers (or, empty, removes) the slip form's factory.
inline void registrarImpressaoBoleto(FabricaImpressaoBoleto fabrica)
{
    FabricaVizinho<IImpressaoBoleto>::registrar(std::move(fabrica));
}

// A new slip form; nullptr while no billing subsystem is registered.
inline std::unique_ptr<IImpressaoBoleto> criarImpressaoBoleto()
{
    return FabricaVizinho<IImpressaoBoleto>::criar();
}
