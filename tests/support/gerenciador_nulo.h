#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

// A document manager whose operations do nothing: tests derive from it and keep what they look at.
class GerenciadorNulo : public IImplementsEdoc
{
public:
    ~GerenciadorNulo() override = default;

    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    TNFe gerenciarNFe(int) override { return {}; }
    void fncSetIdentificador(const QString&) override {}
    void fncSetEmitenteCTe(double) override {}
    db::Query* selecionarNFe() override { return nullptr; }
    db::Query* selecionarCTe() override { return nullptr; }
};
