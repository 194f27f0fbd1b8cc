#include "billing/registro_plugboleto.h"

#include "billing/U_PlugBoleto.h"
#include "billing/sql_impressao_boleto.h"
#include "billing/sql_plugboleto.h"
#include "edoc_core/boletos_plugboleto.h"

namespace billing {
namespace {

class BoletosPlugBoleto : public IBoletosPlugBoleto
{
public:
    void IncluirBoletosPlugBoleto(db::DataSet& titulos, db::DataSet& observacoes, IExibirLog* log) override
    {
        billing::IncluirBoletosPlugBoleto(titulos, observacoes, log);
    }
    void ImprimirBoletosPlugBoleto(db::DataSet& titulos, const QString& origem, const QString& justificativa,
                                   const QString& tela) override
    {
        billing::ImprimirBoletosPlugBoleto(titulos, origem, justificativa, tela);
    }
    QString sqlTitulos() const override { return billing::sql::titulosPlugBoleto(); }
    QString sqlObservacoes() const override { return billing::sql::observacaoBanco(); }
};

} // namespace

void registrarPlugBoleto()
{
    registrarBoletosPlugBoleto([] { return std::make_unique<BoletosPlugBoleto>(); });
}

void retirarPlugBoleto()
{
    registrarBoletosPlugBoleto({});
}

} // namespace billing
